#pragma once
// Stand-in until the system status block is built.
namespace orv {
// Sets the block to its start-up state (all zero, engine stopped, no phones, K5 link stopped).
void InitSystemStatus();
}
