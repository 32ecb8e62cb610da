/*
 * Drives a depth-first walk through the tree's cursor, counting each entry before trying to go
 * down into it. Next gives the entries of the current listing; Visit filters, counts and enters;
 * Leave returns to the level above when a listing runs out. With an entry sink, each directory is
 * reported after the attempt to enter it, whose outcome decides the call made, and before its
 * children are read. The stack of file system numbers moves in step with the directories the sink
 * has open.
 */
#include "tree_walker.h"

#include <algorithm>
#include <cstddef>

#include "checked_math.h"

namespace korvala {

TreeWalker::TreeWalker(std::string_view root, const ProgressSink& progress,
                       const Separators& separators, ScanStatistics& totals, DirectoryTree& tree,
                       SkippedDirectories* skipped, const ScanOptions& options)
    : root_(root),
      progressLine_(root, separators),
      progress_(progress),
      totals_(totals),
      tree_(tree),
      skipped_(skipped),
      options_(options) {}

void TreeWalker::Walk() {
    tree_.SetCountingRule(options_.counting);
    tree_.ReportUncounted(options_.entries != nullptr);
    tree_.ListCurrent();
    // Comes after ListCurrent, because the root's mark depends on whether that listing failed.
    if (options_.entries != nullptr) {
        ReportRoot();
    }
    // Counts the listings still open, the root's included. A root holding one empty directory
    // takes it from 1 to 2, back to 1, then to 0, which ends the walk.
    std::size_t depth = 1;
    DirectoryEntry entry;
    while (depth > 0) {
        if (!tree_.Next(entry)) {
            tree_.Leave();
            --depth;
            if (options_.entries != nullptr) {
                ReportLeave();
            }
        } else if (Visit(entry)) {
            ++depth;
        }
    }
}

bool TreeWalker::Visit(const DirectoryEntry& entry) {
    if (!entry.counted) {
        ReportNotCounted(entry);
        return false;
    }
    // An entry left out is neither counted nor reported, and a directory among them is not walked.
    if (!options_.leftOut.empty() && IsLeftOut(entry)) {
        return false;
    }
    // Counting comes before entering, so a directory that turns out unreadable or refused is still
    // in the totals.
    const bool bytesCounted = Count(entry);
    if (!entry.isDirectory) {
        if (options_.entries != nullptr) {
            options_.entries->Entry(Facts(entry, EntryMark::None, bytesCounted));
        }
        return false;
    }
    EntryMark mark = EntryMark::None;
    if (options_.entries == nullptr) {
        return Enter(entry, mark);
    }
    // Entering lists the directory, which may move the name the entry points to.
    enteredName_.assign(entry.name);
    const bool entered = Enter(entry, mark);
    // The copy keeps the other fields of the entry and takes its name from the saved string, which
    // stays put while the directory is listed.
    DirectoryEntry reported = entry;
    reported.name = enteredName_;
    ReportDirectory(reported, entered, mark, bytesCounted);
    return entered;
}

bool TreeWalker::Enter(const DirectoryEntry& entry, EntryMark& mark) {
    bool entered = false;
    // Without a list for skipped directories, the error leaves Walk and ends it.
    if (skipped_ == nullptr) {
        entered = tree_.Enter(entry);
    } else {
        try {
            entered = tree_.Enter(entry);
        } catch (const EInOutError& error) {
            // The tree is as it was before the call: the walk goes on with the next entry.
            skipped_->push_back(error);
            mark = EntryMark::Unreadable;
            return false;
        }
    }
    if (!entered) {
        mark = tree_.Refusal();
    }
    return entered;
}

bool TreeWalker::Count(const DirectoryEntry& entry) {
    const bool diskUsage = options_.counting.diskUsage;
    std::int64_t size = diskUsage ? entry.allocatedSize : entry.size;
    bool bytesCounted = true;
    // Only disk usage applies the link rule. For a file of 4096 allocated bytes with two links,
    // the first link adds 4096 and the second 0, while FileCount rises by 2.
    if (diskUsage && !entry.isDirectory &&
        !links_.Counts(entry.fileSystem, entry.inode, entry.linkCount)) {
        size = 0;  // a later link of a file counted already: a file, but no bytes
        bytesCounted = false;
    }
    CheckedAdd(totals_.TotalSize, size);
    if (progress_) {
        // ItemCount runs one past the entries counted, so before its increment it is this entry's
        // ordinal: after four entries the fifth is shown as 5, with its size already in the total.
        progress_(progressLine_.Build(totals_.ItemCount, totals_.TotalSize));
    }
    if (!entry.isDirectory) {
        CheckedAdd(totals_.FileBytes, size);
        CheckedIncrement(totals_.FileCount);
    }
    CheckedIncrement(totals_.ItemCount);
    if (entry.isDirectory) {
        CheckedIncrement(totals_.FolderCount);
    }
    return bytesCounted;
}

bool TreeWalker::IsLeftOut(const DirectoryEntry& entry) const {
    return std::any_of(options_.leftOut.begin(), options_.leftOut.end(), [&](const auto& file) {
        // Both numbers must match, since an inode number is unique only within its file system.
        return file.device == entry.fileSystem && file.inode == entry.inode;
    });
}

EntryFacts TreeWalker::Facts(const DirectoryEntry& entry, EntryMark mark, bool bytesCounted) {
    EntryFacts facts;
    facts.name = entry.name;
    facts.kind = entry.kind;
    facts.mark = mark;
    facts.apparentSize = entry.size;
    facts.allocatedSize = entry.allocatedSize;
    facts.inode = entry.inode;
    facts.linkCount = entry.linkCount;
    // Sizes are passed on unchanged even for a later link; bytesCounted alone tells the sink to
    // leave them out.
    facts.fileSystem = fileSystems_.Number(entry.fileSystem);
    facts.bytesCounted = bytesCounted;
    return facts;
}

void TreeWalker::ReportRoot() {
    DirectoryEntry root;
    tree_.DescribeRoot(root);
    root.name = root_;
    // The root is not among the figures: its own bytes are the walk's starting point.
    const EntryFacts facts =
        Facts(root, tree_.ListedNothing() ? EntryMark::Unreadable : EntryMark::None, false);
    openFileSystems_.push_back(facts.fileSystem);
    // The root is reported as entered even when it could not be listed, so its LeaveDirectory
    // always has a partner.
    options_.entries->EnterDirectory(facts);
}

void TreeWalker::ReportNotCounted(const DirectoryEntry& entry) {
    if (options_.entries == nullptr) {
        return;
    }
    EntryFacts facts;
    facts.name = entry.name;
    facts.kind = entry.kind;
    facts.mark = EntryMark::NotCounted;
    facts.fileSystem = openFileSystems_.back();  // not asked: the directory's own
    facts.bytesCounted = false;
    options_.entries->Entry(facts);
}

void TreeWalker::ReportDirectory(const DirectoryEntry& entry, bool entered, EntryMark mark,
                                 bool bytesCounted) {
    // Tested first because a successful Enter can still leave an empty listing that stands for a
    // failure.
    if (entered && tree_.ListedNothing()) {
        // Entered but not listed: an entry of its own, with no entries and no end reported.
        unlistedOpen_ = true;
        options_.entries->Entry(Facts(entry, EntryMark::Unreadable, bytesCounted));
    } else if (entered) {
        EntryFacts facts = Facts(entry, EntryMark::None, bytesCounted);
        openFileSystems_.push_back(facts.fileSystem);
        options_.entries->EnterDirectory(facts);
    } else {
        options_.entries->Entry(Facts(entry, mark, bytesCounted));
    }
}

void TreeWalker::ReportLeave() {
    // Nothing was pushed for an unlisted directory, so popping here would drop its parent's
    // number.
    if (unlistedOpen_) {
        unlistedOpen_ = false;
        return;
    }
    openFileSystems_.pop_back();
    options_.entries->LeaveDirectory();
}

}  // namespace korvala
