#pragma once
// Stand-in until the K5 instance run-time records are built.
namespace orv {
// Sets the nine run-time records to their start-up state.
void InitK5InstanceStates();
}
