/*
 * Fixes the stored layout of both folder formats and declares the function that produces them. The
 * structs are copied into the file image as raw bytes, so their field order, widths and packing
 * are the file format itself. FolderFormat picks which of the two is made from the same input.
 */
#pragma once
// The mailer's folder file: FOLDER.FD records of 122 bytes, or IMFOLDER.CFG records of 186 bytes.
#include <cstddef>
#include <cstdint>

#include "config/auto_export/export_input.h"

#pragma pack(push, 1)
// Without the packing, behaviour would move from offset 107 to 108 to be aligned.
struct FolderFdRecord {
    char path[65];
    char title[41];
    uint8_t originAka;
    uint32_t behaviour;
    uint32_t allOnes;
    uint32_t lowMask;
    uint8_t useAka;
    uint16_t board;
};

struct ImFolderRecord {
    char path[65];
    uint8_t baseType;  // 0 *.MSG directory, 1 Hudson board, 4 JAM
    char tag[39];
    uint8_t originAka;
    char title[41];
    uint8_t useAka;
    uint16_t board;
    // The number in a reserved field's name is its offset in the record; append leaves these bytes
    // zero.
    uint8_t reserved150[8];
    uint32_t behaviour;
    uint8_t reserved162[4];
    uint32_t allOnes;
    uint32_t lowMask;
    uint8_t reserved174[12];
};
#pragma pack(pop)

// A field moved or resized by mistake stops the build here instead of shifting what follows it in
// the file.
static_assert(sizeof(FolderFdRecord) == 122);
static_assert(offsetof(FolderFdRecord, title) == 65 && offsetof(FolderFdRecord, originAka) == 106);
static_assert(offsetof(FolderFdRecord, behaviour) == 107 && offsetof(FolderFdRecord, allOnes) == 111);
static_assert(offsetof(FolderFdRecord, lowMask) == 115 && offsetof(FolderFdRecord, useAka) == 119);
static_assert(offsetof(FolderFdRecord, board) == 120);
static_assert(sizeof(ImFolderRecord) == 186);
static_assert(offsetof(ImFolderRecord, baseType) == 65 && offsetof(ImFolderRecord, tag) == 66);
static_assert(offsetof(ImFolderRecord, originAka) == 105 && offsetof(ImFolderRecord, title) == 106);
static_assert(offsetof(ImFolderRecord, useAka) == 147 && offsetof(ImFolderRecord, board) == 148);
static_assert(offsetof(ImFolderRecord, behaviour) == 158 && offsetof(ImFolderRecord, allOnes) == 166);
static_assert(offsetof(ImFolderRecord, lowMask) == 170);

enum class FolderFormat { frontDoor, interMail };

// The whole file in the folder order given.
std::string folderFileBytes(const ExportInput& in, FolderFormat format, const std::vector<size_t>& order);
