#include "player/SideFile.h"

#include <windows.h>
#include <xxhash.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "common/kyv_disposal.h"
#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_file_errors.h"
#include "common/kyv_filelib.h"
#include "common/kyv_memory_bytestream.h"
#include "common/kyv_reader_work.h"
#include "common/kyv_trace.h"

namespace KYV {

namespace {

// The file's bytes in memory, named as the file, so that the list is read from the very bytes whose
// digest is kept and the reader's messages name the file.
class FileBytes : public MemoryByteStream {
public:
    FileBytes(std::vector<unsigned char> bytes, const string& path)
        : MemoryByteStream(std::move(bytes)), m_path(path) {}
    string GetFilename() override { return m_path; }

private:
    string m_path;
};

// The bytes read and digested between two counts of the reading's work: well under a
// millisecond's, so that a stop or a refusal lands at once however large the file is.
constexpr size_t kChunk = 256 * 1024;

// The whole file and its digest, read and digested a chunk at a time (each read counts its
// bytes, each digest step counts them again); fails as opening or reading the file fails.
std::vector<unsigned char> read_whole(const string& path, uint64_t& digest) {
    FileByteStream file(path, bytestream::mode_read);
    file.SetPartialReadPolicy(true);
    std::unique_ptr<XXH64_state_t, XXH_errorcode (*)(XXH64_state_t*)> state(XXH64_createState(),
                                                                            XXH64_freeState);
    if (!state || XXH64_reset(state.get(), 0) != XXH_OK) throw std::bad_alloc();
    std::vector<unsigned char> bytes;
    try {
        // The size now is only a hint (the file may change while it is read): the room for it
        // made at once, within reason.
        bytes.reserve(static_cast<size_t>(std::min<unsigned long long>(file_size(file), 256ull << 20)) +
                      kChunk);
        for (;;) {
            const size_t at = bytes.size();
            bytes.resize(at + kChunk);
            const unsigned long long got = file.Read(bytes.data() + at, kChunk);
            bytes.resize(at + static_cast<size_t>(got));
            if (got == 0) break;
            CountReaderWork(got);
            XXH64_update(state.get(), bytes.data() + at, static_cast<size_t>(got));
        }
    } catch (...) {
        // A stopped reading ends at once: the bytes read so far go elsewhere.
        DisposeBuffer(bytes);
        throw;
    }
    digest = XXH64_digest(state.get());
    return bytes;
}

// Why the file cannot be read: what the system answers an opening for reading that shares
// everything (another program holding the file without sharing it: a sharing violation).
unsigned long read_failure_of(const string& path) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(file);
    return ERROR_READ_FAULT;
}

}  // namespace

SideFile::Seen SideFile::seen_now(const string& path) {
    Seen seen;
    if (!file_exists(path)) return seen;
    seen.present = true;
    try {
        const std::vector<unsigned char> bytes = read_whole(path, seen.digest);
        seen.size = bytes.size();
    } catch (...) {
        // A file that cannot be read now is not known to be the one last seen.
        seen.unreadable = read_failure_of(path);
    }
    return seen;
}

void SideFile::Load(const string& path, Subtitles& list) {
    m_path = path;
    m_origin = Origin::kNone;
    m_error.clear();
    m_seen = Seen();
    if (!file_exists(path)) return;
    try {
        std::vector<unsigned char> bytes = read_whole(path, m_seen.digest);
        m_seen.present = true;
        m_seen.size = bytes.size();
        // The file's bytes go elsewhere once read, however the reading ends (DisposeBuffer).
        struct Disposed {
            std::unique_ptr<FileBytes> stream;
            ~Disposed() {
                if (stream->data().size() >= kDisposedBufferBytes) DisposeObject(std::move(stream));
            }
        } held{std::make_unique<FileBytes>(std::move(bytes), path)};
        list.LoadSRT(*held.stream);
        m_origin = Origin::kRead;
        return;
    } catch (const exception& e) {
        m_error = e.describe_simple();
    } catch (const string& text) {
        m_error = text;
    } catch (const wchar_t* text) {
        m_error = text;
    } catch (const char* text) {
        m_error = string(text);
    }
    m_origin = Origin::kFailed;
    // Entries read before the fault stay in the list: a half-read file is not shown either. They
    // are freed elsewhere: a reading told to stop is waited for, and they may be most of a large file.
    list.DisposeItems();
    trace(L"Side file '%s' not loaded: %s\n", path.c_str(), m_error.c_str());
}

void SideFile::SetAside(const string& reason) {
    if (m_origin != Origin::kRead) return;
    m_origin = Origin::kFailed;
    m_error = reason;
    trace(L"Side file '%s' set aside: %s\n", m_path.c_str(), reason.c_str());
}

SideFile::Step SideFile::SaveStep(const Subtitles& list) const {
    if (m_origin == Origin::kFailed) return Step::kRefused;
    if (list.Exists()) return Step::kWrite;
    return m_origin == Origin::kRead ? Step::kDelete : Step::kNothing;
}

bool SideFile::WouldReplaceUnseenChanges(const Subtitles& list) const {
    const Step step = SaveStep(list);
    if (step != Step::kWrite && step != Step::kDelete) return false;
    const Seen now = seen_now(m_path);
    if (now.unreadable != 0 || now == m_seen) return false;
    // A file read and gone since was deleted by someone: writing the list would bring back what
    // they deleted. Deleting a file that is gone already replaces nothing.
    return now.present || step == Step::kWrite;
}

void SideFile::Save(Subtitles& list) {
    const Step step = SaveStep(list);
    if (step == Step::kRefused) {
        string message;
        message.format(L"%s was not loaded and is not written over", filename_from_filespec(m_path).c_str());
        KYV_THROW(data_exception, message);
    }
    if (step == Step::kNothing) return;
    // A file that cannot be read now is neither replaced nor deleted: what it holds is unknown.
    if (const Seen now = seen_now(m_path); now.unreadable != 0)
        throw_traced(cant_write_file(file_error_text(L"can't save the file", m_path, now.unreadable).c_str(),
                                     L"Unknown file", __LINE__, "SideFile::Save"));
    // The list's writer deletes the file of a list without items.
    list.SaveSRT(m_path);
    m_origin = step == Step::kWrite ? Origin::kRead : Origin::kNone;
    m_seen = seen_now(m_path);
}

}  // namespace KYV
