#include "dirent_listing.h"

#include <dirent.h>

#include <cstring>

#include "core/counted_names.h"

namespace korvala {

void AppendCountedNames(const char* buffer, std::size_t bytes, std::vector<char>& names) {
    for (std::size_t offset = 0; offset < bytes;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
        offset += entry->d_reclen;
        const std::size_t length = std::strlen(entry->d_name);
        if (IsCountedName({entry->d_name, length})) {
            names.insert(names.end(), entry->d_name, entry->d_name + length + 1);
        }
    }
}

}  // namespace korvala
