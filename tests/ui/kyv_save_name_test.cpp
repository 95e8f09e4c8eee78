// What a name typed into a save dialog names, case by case: the file in full, or the refusal and
// its cause.
#include "ui/kyv_save_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr size_t kDialogLongest = 260;  // the dialog's MAX_PATH
const std::wstring kFolder = L"C:\\Users\\me\\Pictures";

// Drive D's current folder is D:\work; the other drives stand at their roots.
KYV::string drive_folder(wchar_t drive) { return drive == L'D' ? L"D:\\work" : L""; }

struct Case {
    const wchar_t* typed;
    const wchar_t* path;     // empty: refused
    const wchar_t* refusal;  // the cause, when refused
    bool quoted = false;
};

TEST(SaveName, TypedNamesResolveAsTheSystemResolvesThem) {
    const Case cases[] = {
        {L"frame.bmp", L"C:\\Users\\me\\Pictures\\frame.bmp", L""},
        {L"frame", L"C:\\Users\\me\\Pictures\\frame", L""},
        {L" lead.bmp", L"C:\\Users\\me\\Pictures\\ lead.bmp", L""},
        {L"sub\\frame.bmp", L"C:\\Users\\me\\Pictures\\sub\\frame.bmp", L""},
        {L"sub/frame.bmp", L"C:\\Users\\me\\Pictures\\sub\\frame.bmp", L""},
        {L".\\frame.bmp", L"C:\\Users\\me\\Pictures\\frame.bmp", L""},
        {L"..\\frame.bmp", L"C:\\Users\\me\\frame.bmp", L""},
        {L"sub\\..\\..\\x.bmp", L"C:\\Users\\me\\x.bmp", L""},
        {L"..\\..\\..\\..\\..\\x.bmp", L"C:\\x.bmp", L""},
        {L"sub\\\\frame.bmp", L"C:\\Users\\me\\Pictures\\sub\\frame.bmp", L""},
        {L"\\top.bmp", L"C:\\top.bmp", L""},
        {L"E:\\other\\x.bmp", L"E:\\other\\x.bmp", L""},
        {L"\\\\server\\share\\x.bmp", L"\\\\server\\share\\x.bmp", L""},
        // Drive-relative: the drive's current folder; on the dialog's own drive, its folder.
        {L"d:name.bmp", L"D:\\work\\name.bmp", L""},
        {L"z:driverel.bmp", L"Z:\\driverel.bmp", L""},
        {L"c:name.bmp", L"C:\\Users\\me\\Pictures\\name.bmp", L""},
        {L"z:..\\up.bmp", L"Z:\\up.bmp", L""},
        // Trailing dots and spaces of the name go; those of a folder stay.
        {L"trailing.bmp.", L"C:\\Users\\me\\Pictures\\trailing.bmp", L""},
        {L"trailing.bmp . .", L"C:\\Users\\me\\Pictures\\trailing.bmp", L""},
        {L"dir.\\x.bmp", L"C:\\Users\\me\\Pictures\\dir.\\x.bmp", L""},
        // Quotes around the whole name: the name within, as it stands.
        {L"\"frame\"", L"C:\\Users\\me\\Pictures\\frame", L"", true},
        {L"\"C:\\x\\frame.bmp\"", L"C:\\x\\frame.bmp", L"", true},
        {L"bad\"q.bmp", L"", L"a file name cannot hold the character \""},
        {L"\"open.bmp", L"", L"a file name cannot hold the character \""},
        {L"\"a\" \"b\"", L"", L"a file name cannot hold the character \""},
        {L"a<b.bmp", L"", L"a file name cannot hold the character <"},
        {L"a>b.bmp", L"", L"a file name cannot hold the character >"},
        {L"a|b.bmp", L"", L"a file name cannot hold the character |"},
        {L"*.bmp", L"", L"a file name cannot hold the character *"},
        {L"frame?.bmp", L"", L"a file name cannot hold the character ?"},
        {L"a\tb.bmp", L"", L"a file name cannot hold control characters"},
        {L"name:stream", L"", L"a file name cannot hold the character :"},
        {L"1:x.bmp", L"", L"a file name cannot hold the character :"},
        {L"", L"", L"no file name was given"},
        {L"   ", L"", L"no file name was given"},
        {L"\"\"", L"", L"no file name was given"},
        {L"sub\\", L"", L"it names a folder, not a file"},
        {L".", L"", L"it names a folder, not a file"},
        {L"..", L"", L"it names a folder, not a file"},
        {L"z:", L"", L"it names a folder, not a file"},
        {L"...", L"", L"a file name cannot be only dots and spaces"},
        {L". .", L"", L"a file name cannot be only dots and spaces"},
        {L"\\\\server", L"", L"the network path names no server and share"},
        {L"\\\\server\\\\x.bmp", L"", L"the network path names no server and share"},  // empty share
        // The system's devices, in any case and with any extension; not as a part of a name.
        {L"CON", L"", L"CON is the name of a device, not of a file"},
        {L"nul", L"", L"nul is the name of a device, not of a file"},
        {L"COM1", L"", L"COM1 is the name of a device, not of a file"},
        {L"lpt9.bmp", L"", L"lpt9.bmp is the name of a device, not of a file"},
        {L"Aux .bmp", L"", L"Aux .bmp is the name of a device, not of a file"},
        {L"prn.", L"", L"prn is the name of a device, not of a file"},
        {L"sub\\con.txt", L"", L"con.txt is the name of a device, not of a file"},
        {L"CONIN$", L"", L"CONIN$ is the name of a device, not of a file"},
        {L"conout$", L"", L"conout$ is the name of a device, not of a file"},
        {L"COM0.bmp", L"C:\\Users\\me\\Pictures\\COM0.bmp", L""},
        {L"console.bmp", L"C:\\Users\\me\\Pictures\\console.bmp", L""},
        {L"con\\x.bmp", L"C:\\Users\\me\\Pictures\\con\\x.bmp", L""},
        // "\\?\" before a drive or a share: the plain path, when it names the same file. What the
        // prefix keeps as it stands and the plain path would not is refused, and so is every
        // other path of the system's namespaces: they reach devices.
        {L"\\\\?\\C:\\x\\frame.bmp", L"C:\\x\\frame.bmp", L""},
        {L"\\\\?\\c:\\x\\frame", L"c:\\x\\frame", L""},
        {L"\\\\?\\UNC\\server\\share\\x.bmp", L"\\\\server\\share\\x.bmp", L""},
        {L"\\\\?\\unc\\server\\share\\x.bmp", L"\\\\server\\share\\x.bmp", L""},
        {L"\"\\\\?\\C:\\x\\frame\"", L"C:\\x\\frame", L"", true},
        {L"\\\\?\\C:\\x\\..\\frame.bmp", L"",
         L"after \"\\\\?\\\" \"..\" is a name as it stands, not a step in the path, and no file or folder "
         L"the program writes has it"},
        {L"\\\\?\\C:\\.\\frame.bmp", L"",
         L"after \"\\\\?\\\" \".\" is a name as it stands, not a step in the path, and no file or folder the "
         L"program writes has it"},
        {L"\\\\?\\C:\\x\\frame.", L"",
         L"after \"\\\\?\\\" the name \"frame.\" keeps its trailing dot or space, which no file or folder "
         L"the program writes has"},
        {L"\\\\?\\C:\\dir \\frame.bmp", L"",
         L"after \"\\\\?\\\" the name \"dir \" keeps its trailing dot or space, which no file or folder the "
         L"program writes has"},
        {L"\\\\?\\C:\\x\\\\frame.bmp", L"", L"after \"\\\\?\\\" two separators in a row leave a name empty"},
        {L"\\\\?\\C:\\x/frame.bmp", L"",
         L"after \"\\\\?\\\" a \"/\" is a character of the name, which no file name holds"},
        {L"\\\\?\\Volume{0}\\x.bmp", L"",
         L"after \"\\\\?\\\" only a drive path (\\\\?\\C:\\...) or a network path "
         L"(\\\\?\\UNC\\server\\share\\...) names a file the program writes"},
        {L"\\\\?\\C:", L"",
         L"after \"\\\\?\\\" only a drive path (\\\\?\\C:\\...) or a network path "
         L"(\\\\?\\UNC\\server\\share\\...) names a file the program writes"},
        {L"\\\\?\\C:\\", L"", L"it names a folder, not a file"},
        {L"\\\\?\\C:\\x\\con.bmp", L"", L"con.bmp is the name of a device, not of a file"},
        {L"\\\\?\\C:\\x\\a?b.bmp", L"", L"a file name cannot hold the character ?"},
        {L"\\\\.\\C:\\x\\frame.bmp", L"",
         L"a path that begins \"\\\\.\\\" names a device of the system, not a file"},
        {L"\\\\.\\COM1", L"", L"a path that begins \"\\\\.\\\" names a device of the system, not a file"},
        {L"\"\\\\.\\PhysicalDrive0\"", L"",
         L"a path that begins \"\\\\.\\\" names a device of the system, not a file"},
        {L"//?/C:/x.bmp", L"", L"a path that begins \"//?/\" names a device of the system, not a file"},
        {L"\\\\?/C:\\x.bmp", L"", L"a path that begins \"\\\\?/\" names a device of the system, not a file"},
        {L"//./C:/x.bmp", L"", L"a path that begins \"//./\" names a device of the system, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed " << std::string(c.typed, c.typed + wcslen(c.typed)));
        const KYV::SaveName name = KYV::ResolveSaveName(c.typed, kFolder, drive_folder, kDialogLongest);
        EXPECT_EQ(std::wstring(name.path), c.path);
        EXPECT_EQ(std::wstring(name.refusal), c.refusal);
        EXPECT_EQ(bool(name), *c.path != 0);
        if (name) {
            EXPECT_EQ(name.quoted, c.quoted);
        }
    }
}

// The folder and the name together, with the separator between, take at most 259 characters.
TEST(SaveName, TheLengthLimitHoldsAtItsBoundary) {
    const std::wstring folder = L"C:\\" + std::wstring(200, L'f');
    const std::wstring why =
        L"the path is too long for this dialog, which takes at most 259 characters, the folder included";
    struct Length {
        std::wstring typed;
        size_t total;  // folder, separator and name
        bool taken;
    };
    const std::wstring fits(259 - folder.size() - 1, L'n');
    const Length lengths[] = {
        {fits, 259, true},
        {fits + L"n", 260, false},
        {fits + L"nn", 261, false},
        // A name with a root counts alone; the dialog's folder is not in it.
        {L"C:\\" + std::wstring(256, L'a'), 259, true},
        {L"C:\\" + std::wstring(257, L'a'), 260, false},
        // Steps back are counted as typed: the dialog builds the whole before it takes them.
        {L"..\\" + std::wstring(259 - folder.size() - 4, L'n'), 259, true},
        {L"..\\" + std::wstring(259 - folder.size() - 3, L'n'), 260, false},
    };
    for (const Length& l : lengths) {
        SCOPED_TRACE(l.total);
        const KYV::SaveName name = KYV::ResolveSaveName(l.typed, folder, drive_folder, kDialogLongest);
        EXPECT_EQ(bool(name), l.taken);
        EXPECT_EQ(std::wstring(name.refusal), l.taken ? L"" : why);
    }
    // A folder given with its separator counts it once.
    EXPECT_TRUE(KYV::ResolveSaveName(fits, folder + L"\\", drive_folder, kDialogLongest));
    EXPECT_FALSE(KYV::ResolveSaveName(fits + L"n", folder + L"\\", drive_folder, kDialogLongest));
    // The file written, its extension added, must fit too: the dialog is handed that file.
    const std::wstring bare(259 - folder.size() - 1 - 4, L'n');
    const std::wstring withExtension =
        L"the path is too long for this dialog, which takes at most 259 characters, the folder and the "
        L"extension .bmp included";
    for (const auto& [typed, refusal] :
         {std::pair{bare, std::wstring()}, std::pair{bare + L"n", withExtension},
          std::pair{L"\"" + bare + L"n\"", std::wstring()}, std::pair{bare + L".bmp", std::wstring()},
          std::pair{bare + L"n.bmp", why}}) {
        SCOPED_TRACE(typed.size());
        const KYV::SaveName target = KYV::SaveTarget(
            KYV::ResolveSaveName(typed, folder, drive_folder, kDialogLongest), L"bmp", kDialogLongest);
        EXPECT_EQ(std::wstring(target.refusal), refusal);
    }
}

// The file a save writes, decided once: the chosen type's extension added unless the name has it
// or was given in quotes; a name of the form of the program's temporaries refused, as the name given
// and as the file written.
TEST(SaveName, TheFileWrittenIsDecidedOnceWithItsExtension) {
    const std::wstring temporary =
        L"has the form of the names the program gives its own temporary files while it saves, and such "
        L"files are deleted; choose another name";
    struct Target {
        const wchar_t* typed;
        const wchar_t* extension;
        const wchar_t* path;  // empty: refused
        std::wstring refusal;
    };
    const Target targets[] = {
        {L"frame", L"bmp", L"C:\\Users\\me\\Pictures\\frame.bmp", L""},
        {L"frame.BMP", L"bmp", L"C:\\Users\\me\\Pictures\\frame.BMP", L""},
        {L"frame.png", L"bmp", L"C:\\Users\\me\\Pictures\\frame.png.bmp", L""},
        {L"frame.bmp.", L"bmp", L"C:\\Users\\me\\Pictures\\frame.bmp", L""},
        {L"frame", L"", L"C:\\Users\\me\\Pictures\\frame", L""},
        // In quotes: exactly the name, whatever the type chosen.
        {L"\"noext\"", L"bmp", L"C:\\Users\\me\\Pictures\\noext", L""},
        {L"\"victim.zom\"", L"bmp", L"C:\\Users\\me\\Pictures\\victim.zom", L""},
        {L"\"shot.bmp\"", L"zom", L"C:\\Users\\me\\Pictures\\shot.bmp", L""},
        {L"\\\\?\\C:\\x\\frame", L"bmp", L"C:\\x\\frame.bmp", L""},
        // The temporaries' form, in any letter case, given or made by the extension.
        {L"~kyvsave-0000FFFB-0000.tmp", L"bmp", L"", L"~kyvsave-0000FFFB-0000.tmp " + temporary},
        {L"\"~kyvsave-0000FFFB-0000.tmp\"", L"bmp", L"", L"~kyvsave-0000FFFB-0000.tmp " + temporary},
        {L"sub\\~KYVSAVE-0000fffb-00a0.TMP", L"zom", L"", L"~KYVSAVE-0000fffb-00a0.TMP " + temporary},
        {L"~kyvsave-0000FFFB-0000.tmp . ", L"bmp", L"", L"~kyvsave-0000FFFB-0000.tmp " + temporary},
        {L"~kyvsave-12345678-ABCD", L"tmp", L"", L"~kyvsave-12345678-ABCD.tmp " + temporary},
        // Near the form, not of it: names like any other.
        {L"~kyvsave-0000FFFG-0000.tmp", L"bmp", L"C:\\Users\\me\\Pictures\\~kyvsave-0000FFFG-0000.tmp.bmp",
         L""},
        {L"~kyvsave-0000FFFB-00000.tmp", L"bmp", L"C:\\Users\\me\\Pictures\\~kyvsave-0000FFFB-00000.tmp.bmp",
         L""},
        {L"~kyvsave-0000FFFB-0000.tmp.bmp", L"bmp",
         L"C:\\Users\\me\\Pictures\\~kyvsave-0000FFFB-0000.tmp.bmp", L""},
        // A refusal of the name stands.
        {L"CON", L"bmp", L"", L"CON is the name of a device, not of a file"},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(testing::Message()
                     << "typed " << std::string(t.typed, t.typed + wcslen(t.typed)) << " as "
                     << std::string(t.extension, t.extension + wcslen(t.extension)));
        const KYV::SaveName target =
            KYV::SaveTarget(KYV::ResolveSaveName(t.typed, kFolder, drive_folder, kDialogLongest), t.extension,
                            kDialogLongest);
        EXPECT_EQ(std::wstring(target.path), t.path);
        EXPECT_EQ(std::wstring(target.refusal), t.refusal);
        EXPECT_EQ(bool(target), *t.path != 0);
    }
}

TEST(SaveName, PathsAreTheSameWhateverTheirLetterCase) {
    EXPECT_TRUE(KYV::SameFilePath(L"C:\\Dir\\Frame.BMP", L"c:\\dir\\frame.bmp"));
    EXPECT_FALSE(KYV::SameFilePath(L"C:\\dir\\frame.bmp", L"C:\\dir\\frame.bmp.bmp"));
    EXPECT_FALSE(KYV::SameFilePath(L"C:\\dir\\q.bmp", L"C:\\other\\q.bmp"));
}

TEST(SaveName, TheRefusalNamesWhatWasTypedAndWhy) {
    EXPECT_EQ(KYV::SaveNameRefusalText(L"bad\"q.bmp", L"a file name cannot hold the character \""),
              L"Nothing was saved under \"bad\"q.bmp\": a file name cannot hold the character \".");
}

}  // namespace
