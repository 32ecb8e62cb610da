#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/routed_links.h"

namespace korvala {

// One process's part of a walk shared with walks elsewhere (other processes, other machines):
// what it offers the WorkExchange that moves directories between them. Directories travel as
// their paths below the root ("a/b/c"), since descriptors do not leave a process; in a walk that
// orders its entries, a path comes after a line of where the directory's record goes (opaque to
// the exchange). Every member is called on the walk's calling thread, while its own threads walk.
class SharedWalk {
public:
    virtual ~SharedWalk() = default;

    // Whether every thread of this walk is idle with nothing queued: it has no work of its own
    // until it is given some.
    virtual bool Idle() = 0;
    // Whether this walk has nothing queued: the time to ask for more, before its threads run
    // out of work.
    virtual bool Hungry() = 0;
    // Whether a thread of this walk has met an error; the walk throws it when the exchange has
    // returned. A walk that failed walks nothing more.
    virtual bool Failed() = 0;
    // Waits up to `most`, less when the walk falls Hungry (or idle) or fails.
    virtual void Wait(std::chrono::microseconds most) = 0;
    // Takes part of this walk's queue of directories not yet entered, for another walk; empty
    // when it has none to spare.
    virtual std::vector<std::string> GiveAway() = 0;
    // Queues directories given by another walk; they are walked as if found here, with the loop
    // guard of the directories above them.
    virtual void Receive(std::vector<std::string> paths) = 0;
    // In a walk whose entries one process emits in order: the records of the directories this
    // walk listed since the last call, as one batch for that process (empty when there are none,
    // and in the process that emits them); and, in that process, a batch another walk sent.
    // A record taken is the exchange's to deliver before the walk may end.
    virtual std::vector<char> TakeRecords() { return {}; }
    virtual void ReceiveRecords(const char* /*batch*/, std::size_t /*bytes*/) {}
    // In a walk whose multiply-linked files are counted by the process that owns them
    // (RoutedLinks): the batches of links this walk met of files others own, those full enough
    // or with `all` every one (none when the links are not routed); and a batch another walk sent
    // here. A batch taken is the exchange's to deliver before the walk may end.
    virtual std::vector<LinkBatch> TakeLinks(bool /*all*/) { return {}; }
    virtual void ReceiveLinks(const char* /*batch*/, std::size_t /*bytes*/) {}
    // The entries this walk has counted so far and their total size, for a progress line.
    virtual std::int64_t CountedItems() = 0;
    virtual std::int64_t CountedSize() = 0;
};

// The party that shares the work of walks in several processes. Run is called on the walk's
// calling thread once its threads have started.
class WorkExchange {
public:
    virtual ~WorkExchange() = default;

    // Moves directories between this walk and the others until every walk is idle and nothing is
    // on its way between them, and returns; or, when this walk or another has failed, throws, and
    // every walk stops.
    virtual void Run(SharedWalk& walk) = 0;
};

}  // namespace korvala
