#pragma once

#include <memory>

#include "core/errors.h"
#include "core/platform/directory_tree.h"

namespace korvala::testing {

// The system's directory tree, except that chosen calls of one operation fail with a chosen
// system error number: the failures a real tree cannot be made to produce on demand, on any
// system.
class FaultInjectingTree final : public DirectoryTree {
public:
    enum class Operation { EnterRoot, ListCurrent, Next, Enter, Leave };

    // Calls number `first` (counting from 1) and every later one of `operation` fail with `error`.
    FaultInjectingTree(Operation operation, int first, int error)
        : real_(SystemDirectoryTree()), operation_(operation), first_(first), error_(error) {}

    void EnterRoot(const std::string& root) override {
        FailIf(Operation::EnterRoot);
        real_->EnterRoot(root);
    }
    void ListCurrent() override {
        FailIf(Operation::ListCurrent);
        real_->ListCurrent();
    }
    bool Next(DirectoryEntry& entry) override {
        FailIf(Operation::Next);
        return real_->Next(entry);
    }
    bool Enter(const DirectoryEntry& entry) override {
        FailIf(Operation::Enter);
        return real_->Enter(entry);
    }
    void Leave() override {
        FailIf(Operation::Leave);
        real_->Leave();
    }

    void SetCountingRule(const CountingRule& rule) override { real_->SetCountingRule(rule); }
    void ReportUncounted(bool report) override { real_->ReportUncounted(report); }
    EntryMark Refusal() const override { return real_->Refusal(); }
    bool ListedNothing() const override { return real_->ListedNothing(); }
    void DescribeRoot(DirectoryEntry& root) const override { real_->DescribeRoot(root); }

private:
    void FailIf(Operation operation) {
        if (operation == operation_ && ++calls_ >= first_) {
            throw EInOutError(error_);
        }
    }

    std::unique_ptr<DirectoryTree> real_;
    Operation operation_;
    int first_;
    int error_;
    int calls_ = 0;
};

}  // namespace korvala::testing
