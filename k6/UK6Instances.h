#pragma once
// The preparation of the eight K6 unit slots from the settings, and the transfer of a unit's
// network and VoIP settings between its configuration blocks 1 and 2 and the settings store:
// field by field (import and export) or as raw blocks for the module settings dialog. Also the
// entry points of the direct USB unit discovery, which only the x86 variant fills.
#include <cstdint>

#include "k6/UK6Util.h"

namespace orv {

// Every slot to 255 (not in use); each slot with an identification text to 0 (to be started)
// with its connection text and kind letter, or as the x86 variant prepares them (its USB modules'
// PrepareInstances, k6/UK6Module.h); and the units' record commands handed to the recording
// layer. Run once when the server is created.
void PrepareK6Instances();
// The slots alone, as the default preparation sets them (the x86 variant's too).
void PrepareK6Slots();

// Blocks 1 and 2 read from the unit and copied into the settings; false without a link, for a
// unit without VoIP channels, or when the read failed (the settings then stay as they were).
bool ImportK6UnitConfig(std::uint8_t unit);
// Blocks 1 and 2 read from the unit, the carried fields of the settings put over them, and both
// written back; where the read fails, the carried fields go over zero blocks.
bool ExportK6UnitConfig(std::uint8_t unit);
// The raw pair, no conversion; the out blocks are filled only when both were read.
bool ReadK6ConfigBlocks(std::uint8_t unit, std::uint8_t block1[kK6ConfigBlock],
                        std::uint8_t block2[kK6ConfigBlock]);
bool WriteK6ConfigBlocks(std::uint8_t unit, const std::uint8_t block1[kK6ConfigBlock],
                         const std::uint8_t block2[kK6ConfigBlock]);

// The conversions themselves, for unit 1-8 whose VoIP channels the layout gives.
// Block 1: the unit's network settings; the bytes no setting carries are left as they are.
void PutK6NetSettings(std::uint8_t unit, std::uint8_t block1[kK6ConfigBlock]);
void TakeK6NetSettings(std::uint8_t unit, const std::uint8_t block1[kK6ConfigBlock]);
// Block 2: one 64-byte entry per VoIP channel; the entries past the VoIP channels are left.
void PutK6VoipSettings(std::uint8_t unit, const TInstConf& conf, std::uint8_t block2[kK6ConfigBlock]);
void TakeK6VoipSettings(std::uint8_t unit, const TInstConf& conf, const std::uint8_t block2[kK6ConfigBlock]);
// The global channel of VoIP channel a of the unit; 0 when it passes channel 256.
std::uint16_t K6VoipChannel(std::uint8_t unit, const TInstConf& conf, unsigned a);

// Direct USB discovery (k6/UK6Module.h): the x86 variant's USB modules; -1 at once without.
std::int32_t ScanK6UsbD2xx();
std::int32_t QueryK6UsbD2xx(std::uint8_t slot);

}  // namespace orv
