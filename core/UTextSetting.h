#pragma once
// Stand-in until the text settings are built.
namespace orv {
void LoadTextSettings();
}
