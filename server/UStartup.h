#pragma once
namespace orv {
// The first start-up step: the data folder and the first values of the process-wide tables.
// Runs before any other thread exists and before the locks are in use.
void InitGlobalState();
}  // namespace orv
