// The programmer's serial protocol as the host and the box's stand-in (the simulator) both speak it:
// command bytes, replies, parameter slots, mode bits, decision bytes and the reply time-outs.
// Header-only and free of the engine, so that the simulator can share it without linking the host.
#pragma once

#include "platform/Types.h"

// Bytes in command position. After a failure report inside a stream, 0x00 and 0x01 are decision
// bytes instead (kDecisionGoOn, kDecisionStop).
constexpr BYTE kCmdStatus = 0x00;      // status request; answered by the status byte
constexpr BYTE kCmdReset = 0x01;       // opens every set-up exchange, and is the closing step
constexpr BYTE kCmdSetup = 0x02;       // chip set-up: five bytes follow, answered by their sum
constexpr BYTE kCmdRead = 0x03;        // read (or blank scan): count low, count high
constexpr BYTE kCmdProgram = 0x04;     // program stream: chunks until kCmdEndStream
constexpr BYTE kCmdVerify = 0x05;      // verify stream: chunks until kCmdEndStream
constexpr BYTE kCmdChip = 0x08;        // chip command (erase), with a chip command code or none
constexpr BYTE kCmdWriteStatus = 0x09; // writes the SPI EEPROM STATUS register: the value follows
constexpr BYTE kCmdSetParam = 0x0A;    // set parameter: slot, one reply, then the value
constexpr BYTE kCmdEndStream = 0xFF;   // ends a program or verify stream; no reply

// Replies to a chunk. Any other value is a failure report: the cell's distance in bytes from the
// end of the chunk's data, then the cell as read back, low byte first.
constexpr BYTE kReplyDone = 0x85;
constexpr BYTE kReplyError = 0xAA; // the programmer's error code follows

// The status reply: the chip is seated (judged for the PIC12/16 families only), and the firmware.
constexpr BYTE kStatusSeated = 0x80;
constexpr BYTE kStatusFirmwareMask = 0x7F;
constexpr BYTE kFirmwareOld = 2; // supports only the chips marked for it in the catalogue

// Supply codes of the set-up packet's fifth byte (PIC families).
constexpr BYTE kSupply5V = 0, kSupplyMin = 1, kSupplyMax = 3;

// Bits of the chip bytes of the set-up packet the host acts on: chip code bit 2 marks block
// programming (cleared for the data-EEPROM and configuration exchanges), chip byte bit 7 a family-4
// part that takes slot 16 above HEX address 0x4000.
constexpr BYTE kChipCodeBlock = 0x04;
constexpr BYTE kChipSubSlot16 = 0x80;

// Bit of a serial EEPROM's base mode byte: the part takes a single address byte.
constexpr BYTE kBusSingleAddressByte = 0x20;

// Operation bits added to the chip's base mode byte in the set-up packet.
constexpr BYTE kModeDataEeprom = 0x10; // data-EEPROM phase of read, verify, program, blank check
constexpr BYTE kModeBlank = 0x40;      // command 3 scans for cells that are not blank
constexpr BYTE kModeConfig = 0x80;     // configuration words

// The host's answer to a failure report (also to each report of a blank scan).
constexpr BYTE kDecisionGoOn = 0x00;
constexpr BYTE kDecisionStop = 0x01;

// The value of kCmdWriteStatus: the SPI EEPROM's writable STATUS bits.
constexpr BYTE kSpiStatusWpen = 0x80;
constexpr BYTE kSpiStatusBp1 = 0x08;
constexpr BYTE kSpiStatusBp0 = 0x04;

// Set-parameter slots.
constexpr BYTE kSlotChipSub = 16;   // the chip byte without bit 7 (family-4 parts above 0x4000)
constexpr BYTE kSlotUpper = 25;     // PIC18 upper address byte
constexpr BYTE kSlotI2CDevice = 29; // I2C device address of the block
constexpr BYTE kSlotCountHigh = 80; // bits 16-23 of the next read count
constexpr BYTE kSlotBeginProg = 81; // programming command codes, sent when not the defaults below
constexpr BYTE kSlotEndProg = 82;
constexpr BYTE kSlotProgAux = 83;

// The firmware's own programming command codes: slots 81 to 83 go out only for other values.
constexpr BYTE kDefaultBeginProg = 0x08;
constexpr BYTE kDefaultEndProg = 0x0E;
constexpr BYTE kDefaultProgAux = 0x01;

// I2C device address of block 0; block b is kI2CDeviceBase | (b << 1).
constexpr BYTE kI2CDeviceBase = 0xA0;

// PIC18F bulk-erase codes sent after kCmdChip: the whole chip, the data EEPROM, the boot block,
// and panels 1 to 8 (kErasePic18Panel1 + n - 1).
constexpr BYTE kErasePic18Chip = 0x80;
constexpr BYTE kErasePic18Data = 0x81;
constexpr BYTE kErasePic18Boot = 0x83;
constexpr BYTE kErasePic18Panel1 = 0x88;
constexpr BYTE kErasePic18PanelCount = 8;

// A blank scan ends with this distance (two bytes 0xFF); the SPI scan's end marker carries STATUS
// before it.
constexpr WORD kBlankScanEnd = 0xFFFF;

// Programmer error codes the box's stand-in sends of its own accord.
constexpr BYTE kErrorBadCommand = 3;
constexpr BYTE kErrorNoFlashErase = 18;
constexpr BYTE kErrorChunkChecksum = 21;

// Reply time-outs: each reply byte is waited for this long; a blank scan that the host announces
// a time for is waited for at least kLongScanTimeoutMs.
constexpr DWORD kReplyTimeoutMs = 3000;
constexpr DWORD kLongScanTimeoutMs = 60000;
