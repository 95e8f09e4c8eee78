/*
 * Gathers a target's starting inputs: its built-in seeds, then each folder's regular files, cut to
 * the target's largest input size.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fuzz/driver/FuzzDriver.h"

namespace KYV::fuzz {

std::vector<Bytes> LoadCorpus(const TargetInfo& target, const std::vector<std::string>& folders) {
    std::vector<Bytes> corpus = target.seeds != nullptr ? target.seeds() : std::vector<Bytes>{};
    for (const std::string& folder : folders) {
        std::vector<std::filesystem::path> files;
        // With an error code passed, a folder that cannot be opened yields no entries instead of
        // throwing.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());  // listings come back unsorted
        for (const auto& path : files) {
            std::ifstream in(path, std::ios::binary);
            Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.size() > target.maxInputSize) bytes.resize(target.maxInputSize);
            corpus.push_back(std::move(bytes));
        }
    }
    // The caller gets at least one input, an empty one when there are neither seeds nor files.
    if (corpus.empty()) corpus.push_back(Bytes{});
    return corpus;
}

}  // namespace KYV::fuzz
