// The record of a side file beside a video: how the opening found it (none, read whole, failed to
// load), what a save does with each (write, delete, nothing, refuse), that a file which failed to
// load is left byte for byte, and which changes made on disk since the file was read or written
// count as changes to ask about.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "player/SideFile.h"
#include "tests/media/support/SubtitleTestSupport.h"

namespace {

using KYV::SideFile;
using KYV::Subtitles;
using kyvtest::entries;
using kyvtest::item;
using Entries = std::vector<kyvtest::Entry>;
using Origin = SideFile::Origin;
using Step = SideFile::Step;

const std::string kTwoItems =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\nfirst\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nsecond\r\n\r\n";
// The second item overlaps the first: the whole file fails, at the second entry's line.
const std::string kOverlapping =
    "1\r\n00:00:01,000 --> 00:00:05,000\r\nfirst\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nsecond\r\n\r\n";

struct Loaded {
    kyvtest::TempFolder folder;
    std::wstring path = folder.path(L"clip.narration");
    Subtitles list;
    SideFile file;

    explicit Loaded(const std::string* content) {
        if (content) folder.write(L"clip.narration", *content);
        file.Load(path, list);
    }
};

TEST(SideFile, LoadTellsNoneReadAndFailed) {
    Loaded none(nullptr);
    EXPECT_EQ(none.file.origin(), Origin::kNone);
    EXPECT_EQ(none.list.Count(), 0);
    EXPECT_EQ(none.file.path(), none.path);

    Loaded read(&kTwoItems);
    EXPECT_EQ(read.file.origin(), Origin::kRead);
    EXPECT_EQ(entries(read.list), (Entries{{L"first", 1000, 2000}, {L"second", 3000, 4000}}));
    EXPECT_FALSE(read.list.IsDirty());

    // The message in full: the file, the line and the fault, without where in the program it arose.
    Loaded failed(&kOverlapping);
    EXPECT_EQ(failed.file.origin(), Origin::kFailed);
    EXPECT_EQ(failed.list.Count(), 0);
    EXPECT_EQ(failed.file.error(), L"clip.narration, line 5: data error: subtitle temporal overlap detected");
}

TEST(SideFile, WhatASaveDoesForEachOriginAndList) {
    struct Case {
        const std::string* content;
        bool items;
        Step step;
    };
    const Case cases[] = {
        {nullptr, false, Step::kNothing},       {nullptr, true, Step::kWrite},
        {&kTwoItems, false, Step::kDelete},     {&kTwoItems, true, Step::kWrite},
        {&kOverlapping, false, Step::kRefused}, {&kOverlapping, true, Step::kRefused},
    };
    for (const Case& c : cases) {
        Loaded side(c.content);
        SCOPED_TRACE(std::to_string(int(side.file.origin())) + (c.items ? " with items" : " without items"));
        while (side.list.Count() > 0) side.list.Remove(0);
        if (c.items) side.list.Add(item(L"added", 7000, 8000));
        EXPECT_EQ(side.file.SaveStep(side.list), c.step);
        const kyvtest::Bytes before = c.content ? kyvtest::read_file(side.path) : kyvtest::Bytes();
        if (c.step == Step::kRefused) {
            EXPECT_THROW(side.file.Save(side.list), KYV::data_exception);
            EXPECT_EQ(kyvtest::read_file(side.path), before);
            continue;
        }
        side.file.Save(side.list);
        EXPECT_EQ(KYV::file_exists(side.path), c.step == Step::kWrite);
        if (c.step == Step::kWrite) {
            Subtitles back;
            back.LoadSRT(side.path);
            EXPECT_EQ(entries(back), (Entries{{L"added", 7000, 8000}}));
        }
        // A saved list is the file's from now on: emptied again, it deletes the file.
        EXPECT_EQ(side.file.origin(), c.step == Step::kWrite ? Origin::kRead : Origin::kNone);
    }
}

// A new list without items leaves a file that appeared since alone: it is not the list's.
TEST(SideFile, ANewEmptyListLeavesAFileThatAppearedSince) {
    Loaded side(nullptr);
    side.folder.write(L"clip.narration", kTwoItems);
    side.file.Save(side.list);
    EXPECT_EQ(kyvtest::read_file(side.path), kyvtest::Bytes(kTwoItems.begin(), kTwoItems.end()));
}

TEST(SideFile, ChangesOnDiskSinceTheFileWasReadOrWritten) {
    const std::string sameSize =
        "1\r\n00:00:01,000 --> 00:00:02,000\r\nFIRST\r\n\r\n2\r\n00:00:03,000 --> "
        "00:00:04,000\r\nsecond\r\n\r\n";
    ASSERT_EQ(sameSize.size(), kTwoItems.size());
    struct Case {
        const char* name;
        const std::string* atOpening;
        const std::string* now;  // null: deleted
        bool items;              // the list saved holds items
        bool asks;
    };
    const Case cases[] = {
        {"unchanged", &kTwoItems, &kTwoItems, true, false},
        {"changed, same size", &kTwoItems, &sameSize, true, true},
        {"changed, emptied list", &kTwoItems, &kOverlapping, false, true},
        {"deleted since it was read", &kTwoItems, nullptr, true, true},
        {"deleted, emptied list", &kTwoItems, nullptr, false, false},
        {"appeared for a new list", nullptr, &kTwoItems, true, true},
        {"appeared for a new empty list", nullptr, &kTwoItems, false, false},
        {"changed after failing to load", &kOverlapping, &kTwoItems, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded side(c.atOpening);
        if (c.now)
            side.folder.write(L"clip.narration", *c.now);
        else
            ASSERT_TRUE(DeleteFileW(side.path.c_str()));
        while (side.list.Count() > 0) side.list.Remove(0);
        if (c.items) side.list.Add(item(L"added", 7000, 8000));
        EXPECT_EQ(side.file.WouldReplaceUnseenChanges(side.list), c.asks);
    }
}

// Once written, the file holds what the record saw: no question until it changes again.
TEST(SideFile, ASaveNotesWhatTheFileThenHolds) {
    Loaded side(&kTwoItems);
    side.list.Add(item(L"third", 5000, 6000));
    side.folder.write(L"clip.narration", kOverlapping);
    ASSERT_TRUE(side.file.WouldReplaceUnseenChanges(side.list));
    side.file.Save(side.list);
    EXPECT_FALSE(side.file.WouldReplaceUnseenChanges(side.list));
    side.folder.write(L"clip.narration", kTwoItems);
    EXPECT_TRUE(side.file.WouldReplaceUnseenChanges(side.list));
}

// Another program holds the file open without sharing it: that is not a change to ask about, and
// the save tells the true cause and leaves the file and the record alone; once the file is let go
// the save goes ahead, with nothing to ask.
TEST(SideFile, AFileHeldByAnotherProgramIsToldAsInUseNotAsChanged) {
    for (const bool items : {true, false}) {
        SCOPED_TRACE(items ? "a list to write" : "an emptied list: the file would go");
        Loaded side(&kTwoItems);
        while (side.list.Count() > 0) side.list.Remove(0);
        if (items) side.list.Add(item(L"added", 7000, 8000));
        const HANDLE held = CreateFileW(side.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(side.file.WouldReplaceUnseenChanges(side.list));
        std::wstring told;
        try {
            side.file.Save(side.list);
        } catch (const KYV::cant_write_file& e) {
            told = e.describe_simple();
        }
        CloseHandle(held);
        EXPECT_NE(told.find(L"the file is in use by another program"), std::wstring::npos) << told;
        EXPECT_NE(told.find(side.path), std::wstring::npos) << told;
        EXPECT_EQ(kyvtest::read_file(side.path), kyvtest::Bytes(kTwoItems.begin(), kTwoItems.end()));
        EXPECT_FALSE(side.file.WouldReplaceUnseenChanges(side.list));
        side.file.Save(side.list);
        EXPECT_EQ(KYV::file_exists(side.path), items);
    }
}

}  // namespace
