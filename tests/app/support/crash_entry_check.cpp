/*
 * Compares one parsed crash-log entry with what a test expects of it, in the fixed order header,
 * code, access, registers, stack. A zero code, a null access or registers set to false means that
 * the entry has no such line, and nothing may follow the stack. A header, code, register or stack
 * line of the wrong form ends the check at once, because later steps read numbers out of the
 * matched text.
 */
#include "support/crash_entry_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <vector>

namespace apptest {

namespace {

uint64_t Hex(const std::string& text) { return std::stoull(text, nullptr, 16); }

bool InThisProgram(uint64_t address) {
    const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return address >= base && address < base + nt->OptionalHeader.SizeOfImage;
}

const std::regex kHeader(R"(\[((?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3})\] (.+) on thread (\d+))");

}  // namespace

// Fixed width with leading zeros, so comparing two stamps of one day as text orders them by time.
std::string NowStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", now.wHour, now.wMinute, now.wSecond,
             now.wMilliseconds);
    return text;
}

unsigned long EntryThread(const CrashLogEntry& entry) {
    std::smatch m;
    return std::regex_match(entry.header, m, kHeader) ? std::stoul(m[3]) : 0;
}

void ExpectEntry(const CrashLogEntry& entry, const ExpectedEntry& x) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(entry.header, m, kHeader)) << entry.header;
    EXPECT_EQ(m[2].str(), x.reason);
    if (x.threadId != 0) {
        EXPECT_EQ(std::stoul(m[3]), x.threadId);
    }
    const std::string stamp = m[1].str();
    // Across midnight the window wraps; then the stamp is not compared.
    if (!x.notBefore.empty() && x.notBefore <= x.notAfter) {
        EXPECT_LE(x.notBefore, stamp);
        EXPECT_LE(stamp, x.notAfter);
    }

    size_t next = 0;
    // Hands out the next line and moves on. Past the end it gives a text that no pattern accepts,
    // so a short entry fails as a mismatch instead of an out-of-range read.
    const auto line = [&]() -> std::string {
        return next < entry.lines.size() ? entry.lines[next++] : "<missing>";
    };
    uint64_t address = 0;
    if (x.code != 0) {
        const std::string text = line();
        ASSERT_TRUE(std::regex_match(text, m, std::regex("  code=0x([0-9A-F]{8}) address=([0-9A-F]{16})")))
            << text;
        EXPECT_EQ(Hex(m[1]), x.code);
        address = Hex(m[2]);
        if (x.address != 0) {
            EXPECT_EQ(address, x.address);
        }
    }
    if (x.access != nullptr) {
        EXPECT_EQ(line(),
                  std::string("  access-violation ") + x.access + " at address " + Hex16(x.accessAddress));
    }
    if (x.registers) {
        const std::string text = line();
        ASSERT_TRUE(
            std::regex_match(text, m, std::regex("  Rip=([0-9A-F]{16}) Rsp=([0-9A-F]{16}) Rbp=[0-9A-F]{16}")))
            << text;
        // address is filled only from the code line, so faultingInstruction needs a nonzero code
        // in the expectation; otherwise address is still 0 here.
        if (x.faultingInstruction) {
            EXPECT_EQ(Hex(m[1]), address);
        }
        EXPECT_NE(Hex(m[2]), 0u);
    }

    const std::string stack = line();
    ASSERT_TRUE(std::regex_match(stack, std::regex("  stack:(?: [0-9A-F]{16}){1,32}"))) << stack;
    std::vector<uint64_t> frames;
    // The prefix is 8 characters and each frame a space with 16 digits, 17 in all: two frames make
    // 42 characters, with digits starting at 9 and 26.
    for (size_t at = 8; at < stack.size(); at += 17) frames.push_back(Hex(stack.substr(at + 1, 16)));
    if (x.inThisProcess) {
        EXPECT_TRUE(InThisProgram(frames.front())) << stack;
    }
    if (x.faultingInstruction) {
        bool passes = false;
        for (const uint64_t frame : frames) passes = passes || frame == address;
        EXPECT_TRUE(passes) << Hex16(address) << " not in" << stack;
    }
    EXPECT_EQ(next, entry.lines.size()) << "extra lines after the stack";
}

}  // namespace apptest
