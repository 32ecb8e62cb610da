/*
 * Steps through the variable-length directory records that getdents64 packs into a buffer, filters
 * them by name, and either copies the names out or points at them. The functions filling `names`
 * append to it, and what they copy outlives the buffer. Those filling `entries` clear it first and
 * store pointers into the buffer, so it must not be reused while the entries are.
 */
#include "dirent_listing.h"

#include <dirent.h>

#include <cstring>
#include <string_view>

#include "core/counted_names.h"

namespace korvala {

namespace {

// The buffer must hold whole records, since each one is read in place at the offset the previous
// record's length gives.
template <typename Keep, typename AppendOne>
void ForEachRecordKept(const char* buffer, std::size_t bytes, Keep keep, AppendOne appendOne) {
    for (std::size_t offset = 0; offset < bytes;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
        offset += entry->d_reclen;
        const std::size_t length = std::strlen(entry->d_name);
        if (keep(std::string_view(entry->d_name, length))) {
            appendOne(*entry, length);
        }
    }
}

template <typename AppendOne>
void ForEachCountedRecord(const char* buffer, std::size_t bytes, AppendOne appendOne) {
    ForEachRecordKept(
        buffer, bytes, [](std::string_view name) { return IsCountedName(name); }, appendOne);
}

void AppendTypedName(const struct dirent64& entry, std::size_t length, std::vector<char>& names) {
    names.push_back(static_cast<char>(entry.d_type));
    // The + 1 copies the NUL as well: "src" takes five bytes, its type, three letters and the NUL.
    names.insert(names.end(), entry.d_name, entry.d_name + length + 1);
}

}  // namespace

void AppendCountedNames(const char* buffer, std::size_t bytes, std::vector<char>& names) {
    ForEachCountedRecord(buffer, bytes, [&](const struct dirent64& entry, std::size_t length) {
        names.insert(names.end(), entry.d_name, entry.d_name + length + 1);
    });
}

void AppendCountedTypedNames(const char* buffer, std::size_t bytes, std::vector<char>& names) {
    ForEachCountedRecord(buffer, bytes, [&](const struct dirent64& entry, std::size_t length) {
        AppendTypedName(entry, length, names);
    });
}

void AppendTypedNames(const char* buffer, std::size_t bytes, bool dotNames,
                      std::vector<char>& names) {
    if (!dotNames) {
        AppendCountedTypedNames(buffer, bytes, names);
        return;
    }
    // "." and ".." still have to go, or a walk would enter the same directory again and then its
    // parent.
    ForEachRecordKept(
        buffer, bytes, [](std::string_view name) { return !IsSelfOrParentName(name); },
        [&](const struct dirent64& entry, std::size_t length) {
            AppendTypedName(entry, length, names);
        });
}

void CountedEntries(const char* buffer, std::size_t bytes, std::vector<ListedEntry>& entries) {
    entries.clear();
    ForEachCountedRecord(buffer, bytes, [&](const struct dirent64& entry, std::size_t) {
        entries.push_back(ListedEntry{entry.d_ino, entry.d_name});
    });
}

void ListedEntries(const char* buffer, std::size_t bytes, bool allNames, bool uncounted,
                   std::vector<ListedEntry>& entries) {
    entries.clear();
    for (std::size_t offset = 0; offset < bytes;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
        // Moves on before the `continue` below, which would otherwise meet the same record for
        // ever.
        offset += entry->d_reclen;
        const std::string_view name(entry->d_name);
        if (IsSelfOrParentName(name)) {
            continue;
        }
        // A name left out by the rule is still stored when `uncounted`, marked as not counted;
        // otherwise it is dropped.
        const bool counted = allNames || IsCountedName(name);
        if (counted || uncounted) {
            entries.push_back(ListedEntry{entry->d_ino, entry->d_name, 0, entry->d_type, counted});
        }
    }
}

}  // namespace korvala
