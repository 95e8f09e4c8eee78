// Stack sections of a post-mortem: the unwinder's trace and the Debug Help
// stack walk.
#include <windows.h>
#include <dbghelp.h>

#include <cstdio>

#include "decoder/DebugTools.h"
#include "decoder/DebugToolsInternal.h"

namespace {

// The most frames WalkStack asks for; a deeper stack is cut off there without a closing message.
constexpr int kWalkFrames = 100;
// The unwinder's trace ends at a null return address; this bounds it when a
// damaged stack never gets there.
constexpr int kTraceFrames = 256;

// Indexed by the processor's own register numbers, as the unwinder's IntegerContext array is: 3 is
// rbx and 4 is rsp. This is not the order in which a context stores its exception registers, so
// the two tables cannot be exchanged.
const char* const kIntegerRegisters[16] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                                           "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};

const char* addressModeText(ADDRESS_MODE mode) {
    switch (mode) {
        case AddrMode1616:
            return "AddrMode1616";
        case AddrMode1632:
            return "AddrMode1632";
        case AddrModeReal:
            return "AddrModeReal";
        case AddrModeFlat:
            return "AddrModeFlat";
    }
    return "";
}

// The casts keep the low 32 bits, which the format then pads with zeros to 16 digits:
// 0x00007ff612345678 prints as 0000000012345678.
void printAddress(FILE* f, const char* label, const ADDRESS64& a) {
    std::fprintf(f, "\t%s  %016x %s\t%016x\n", label, static_cast<unsigned>(a.Offset),
                 addressModeText(a.Mode), static_cast<unsigned>(a.Segment));
}

}  // namespace

// Unwinds from its own registers. Each turn replaces ctx with the caller's state and then prints
// it, so frame 0 shows the function that called this one.
void DumpStackInformation(FILE* f) {
    if (f == nullptr) return;
    std::fputs("Stack Trace ----------------------------------------\n\n", f);
    CONTEXT ctx;
    RtlCaptureContext(&ctx);
    for (int frame = 0; frame < kTraceFrames; ++frame) {
        std::fprintf(f, "------------------------------\nFrame %d:\n\n", frame);
        // Cleared for each frame, because the unwinder fills in only the slots of registers which
        // that frame saved. Pointers left from the frame before would be printed as if they
        // belonged to this one.
        KNONVOLATILE_CONTEXT_POINTERS saved{};
        DWORD64 imageBase = 0;
        // Null for a function without unwind data, which on x64 means a leaf that neither moves
        // the stack pointer nor saves registers.
        PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(ctx.Rip, &imageBase, nullptr);
        if (entry != nullptr) {
            PVOID handlerData = nullptr;
            DWORD64 establisher = 0;
            // UNW_FLAG_NHANDLER asks for the unwinding alone, with no exception handler looked up.
            // The call rewrites ctx in place, including the Rip that the next turn looks up.
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, ctx.Rip, entry, &ctx, &handlerData, &establisher,
                             &saved);
        } else {
            // A leaf frame: the return address is at the stack pointer.
            ctx.Rip = *reinterpret_cast<DWORD64*>(ctx.Rsp);
            // Steps over the 8-byte return address just read, as the function's own return would.
            ctx.Rsp += 8;
        }
        // The frame's heading is already written by now, so a complete trace ends with a heading
        // that has no registers under it.
        if (ctx.Rip == 0) break;
        std::fputs("Volatile register context:\n", f);
        std::fprintf(f, "\trip = %p, rsp = %p, rbp = %p\n", reinterpret_cast<void*>(ctx.Rip),
                     reinterpret_cast<void*>(ctx.Rsp), reinterpret_cast<void*>(ctx.Rbp));
        std::fprintf(f, "\tr12 = %p, r13 = %p, r14 = %p\n", reinterpret_cast<void*>(ctx.R12),
                     reinterpret_cast<void*>(ctx.R13), reinterpret_cast<void*>(ctx.R14));
        std::fprintf(f, "\trdi = %p, rsi = %p, rbx = %p\n", reinterpret_cast<void*>(ctx.Rdi),
                     reinterpret_cast<void*>(ctx.Rsi), reinterpret_cast<void*>(ctx.Rbx));
        std::fprintf(f, "\trbp = %p, rsp = %p\n", reinterpret_cast<void*>(ctx.Rbp),
                     reinterpret_cast<void*>(ctx.Rsp));
        for (int r = 0; r < 16; ++r) {
            const PDWORD64 slot = saved.IntegerContext[r];
            if (slot == nullptr) continue;
            std::fprintf(f, " -> saved registers %s on stack @ %p (=> %llx)\n", kIntegerRegisters[r],
                         static_cast<void*>(slot), static_cast<unsigned long long>(*slot));
        }
        std::fputs("\n", f);
    }
    std::fputs("End Stack Trace ----------------------------------------\n\n", f);
}

namespace {

// The walker's look-ups through the unwind tables alone, for a walk that names no symbols.
PVOID CALLBACK UnwindEntryOf(HANDLE, DWORD64 address) {
    // The look-up demands somewhere to put the image base; this callback has no use for it.
    DWORD64 base = 0;
    return RtlLookupFunctionEntry(address, &base, nullptr);
}

// Gives 0 when no unwind entry covers the address, and that includes leaf functions inside a
// loaded image.
DWORD64 CALLBACK ImageBaseOf(HANDLE, DWORD64 address) {
    DWORD64 base = 0;
    return RtlLookupFunctionEntry(address, &base, nullptr) != nullptr ? base : 0;
}

}  // namespace

int WalkStackFrames(void* lock, const void* faultContext, int* frameCount, int maxFrames, FILE* f) {
    return WalkStackFrames(lock, faultContext, frameCount, maxFrames, f, true);
}

// Walks up to maxFrames frames from faultContext, or from here if it is null, and stores the
// number walked in frameCount if that is given. The return value is the last look-up's result: 0
// if the final return address was resolved or no frame was walked, and ERROR_NOT_FOUND after a
// walk without names that found any frame. A null f walks silently.
int WalkStackFrames(void* lock, const void* faultContext, int* frameCount, int maxFrames, FILE* f,
                    bool names) {
    CONTEXT ctx;
    // StackWalk64 changes the context as it goes, so it works on a copy and the caller's stays as
    // it was.
    if (faultContext != nullptr)
        ctx = *static_cast<const CONTEXT*>(faultContext);
    else
        RtlCaptureContext(&ctx);
    STACKFRAME64 frame{};
    frame.AddrPC.Offset = ctx.Rip;
    frame.AddrPC.Mode = AddrModeFlat;
    // Seeded from rsp because x64 code need not keep a frame pointer in rbp.
    frame.AddrFrame.Offset = ctx.Rsp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = ctx.Rsp;
    frame.AddrStack.Mode = AddrModeFlat;

    // Debug Help functions are single-threaded, so the lock is held from before symbols are
    // started until the last look-up. The loop leaves only by break or its condition, so the
    // release after it is reached on each of those paths.
    auto* cs = static_cast<CRITICAL_SECTION*>(lock != nullptr ? lock : DebugHelpLock());
    EnterCriticalSection(cs);
    if (names) EnsureSymbolsLocked();
    HANDLE process = GetCurrentProcess();
    HANDLE thread = GetCurrentThread();
    int result = 0;
    int n = 0;
    while (n < maxFrames) {
        // Both forms step the same frame and ctx. They differ in who answers the table and module
        // look-ups: Debug Help's symbol handler, or the two callbacks above, which need no symbols
        // loaded.
        const bool stepped = names
                                 ? StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, thread, &frame, &ctx,
                                               nullptr, SymFunctionTableAccess64, SymGetModuleBase64, nullptr)
                                 : StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, thread, &frame, &ctx,
                                               nullptr, UnwindEntryOf, ImageBaseOf, nullptr);
        if (!stepped) {
            if (f) std::fputs("StackWalk64 completed\n", f);
            break;
        }
        if (frame.AddrPC.Offset == 0) {
            if (f) std::fputs("Base frame reached\n", f);
            break;
        }
        // Counted only once the frame is known to have a program counter, so the printed numbers
        // start at 1 and the final value is the number of real frames.
        ++n;
        unsigned line = 0;
        char file[MAX_PATH], symbol[MAX_PATH];
        // Without names the buffers are never filled, and the non-zero result keeps them from
        // being printed.
        result = names ? GetSymFileLine(process, frame.AddrPC.Offset, &line, file, symbol) : ERROR_NOT_FOUND;
        if (f) {
            std::fprintf(f, "Stack Frame: %d\n", n);
            if (result != 0)
                std::fputs("\tCode current not in image space; most probably in kernel space\n", f);
            else
                std::fprintf(f, "\tCurrent:\t%s+%ul (0x%x), %s\n", file, line, line, symbol);
        }
        // Overwrites the result for the current address; from here on, result, file, line and
        // symbol all describe the return address.
        result =
            names ? GetSymFileLine(process, frame.AddrReturn.Offset, &line, file, symbol) : ERROR_NOT_FOUND;
        if (f) {
            if (result != 0)
                std::fputs("\tUnknown return destination; most probably in kernel space\n", f);
            else
                std::fprintf(f, "\tCalled From:\t%s+%ul (0x%x), %s\n", file, line, line, symbol);
            std::fputs("            \tValue\t\t  Address Mode\tSegment\n", f);
            std::fputs("\t-------------------------------------------------------\n", f);
            printAddress(f, "PC (RIP)", frame.AddrPC);
            printAddress(f, "FP (RBP)", frame.AddrFrame);
            printAddress(f, "SP (RSP)", frame.AddrStack);
            printAddress(f, "Return  ", frame.AddrReturn);
            std::fprintf(f, "\tA %s call", frame.Far ? "WOW" : "non WOW");
            std::fprintf(f, "\tSaved FP:   %x\n", static_cast<unsigned>(frame.AddrFrame.Offset));
            std::fprintf(f, "\tStack base: %x\tlimit: %x\n", static_cast<unsigned>(frame.KdHelp.StackBase),
                         static_cast<unsigned>(frame.KdHelp.StackLimit));
            std::fprintf(f, "\tAddr of user-mode dispatcher func: %x, ",
                         static_cast<unsigned>(frame.KdHelp.KiUserExceptionDispatcher));
            if (result == 0)
                std::fprintf(f, "%s+%ul (0x%x), %s\n", file, line, line, symbol);
            else
                std::fputs("No further info\n", f);
        }
    }
    LeaveCriticalSection(cs);
    if (frameCount != nullptr) *frameCount = n;
    return result;
}

// The null lock selects the shared Debug Help lock and the null context starts the walk at the
// current call.
void WalkStack(FILE* f, bool names) {
    int frames = 0;
    WalkStackFrames(nullptr, nullptr, &frames, kWalkFrames, f, names);
}
