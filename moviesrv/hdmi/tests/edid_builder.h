// Builds EDIDs for tests: block 0, CEA-861 extensions with their data blocks and detailed
// timings, block maps, and the sinks the HDMI tests plug in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using edid_bytes = std::vector<uint8_t>;

// One 18-byte detailed timing.
edid_bytes edid_dtd(uint16_t pixel_clock, uint16_t h_active, uint16_t h_blank, uint16_t v_active, uint16_t v_blank,
                    uint16_t h_front = 88, uint16_t h_sync = 44, uint8_t v_front = 4, uint8_t v_sync = 5);
// Block 0 (version 1.3) with the established-timing byte 35, up to four descriptors and the
// extension count; the checksum is set.
edid_bytes edid_block0(uint8_t established, const std::vector<edid_bytes>& descriptors, uint8_t extensions);
// Data blocks: video codes, short audio descriptors (3 bytes each), the HDMI vendor block (with
// payload bytes after the physical address), speaker allocation, colorimetry.
edid_bytes edid_vdb(const std::vector<uint8_t>& codes);
edid_bytes edid_adb(const std::vector<uint8_t>& descriptors);
edid_bytes edid_hdmi_vsdb(const std::vector<uint8_t>& extra = {});
edid_bytes edid_speaker(uint8_t a, uint8_t b = 0, uint8_t c = 0);
edid_bytes edid_colorimetry(uint8_t flags, uint8_t metadata);
// A CEA-861 extension (tag 2, revision 3): d follows the data blocks unless d_override >= 0.
edid_bytes edid_cea(const std::vector<edid_bytes>& data_blocks, const std::vector<edid_bytes>& dtds = {},
                    uint8_t flags = 0x70, int d_override = -1);
// A block map (tag 0xF0) of the given extension tags.
edid_bytes edid_block_map(const std::vector<uint8_t>& tags);
// Sets the checksum of every 128-byte block.
void edid_fix_checksums(edid_bytes& edid);
edid_bytes edid_join(const std::vector<edid_bytes>& blocks);

// The sinks.
edid_bytes edid_tv_1080p();      // VDB 16 31 4 2 3, HDMI vendor block, LPCM 2 channels
edid_bytes edid_tv_1080p60();    // as above without 31 (1080p 50 Hz)
edid_bytes edid_tv_720p();       // VDB 4 19 2 3
edid_bytes edid_dvi_monitor();   // block 0 only: 640x480 established, a 1280x720 timing

// Makes the edid the sink on the DDC channel of this device root; empty removes it.
void edid_plug(const edid_bytes& edid);
