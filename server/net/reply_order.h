#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "query_answer.h"

namespace net {

// The order one connection's replies leave in, apart from any socket:
// requests are numbered as they arrive; a reply leaves once its due time
// has come and every query that fell due before it has left (a short delay
// overtakes a long one, equal delays keep the arrival order), whichever
// thread answered first. At most kMaxAtWork of its queries are at the reply
// threads at a time, so that a burst takes its turn beside other clients.
class ReplyOrder {
public:
    static constexpr size_t kMaxAtWork = 2;

    // The next request's number.
    uint64_t NumberRequest() { return nextArrival_++; }
    // Its due time is booked and has not come yet.
    void BookDue() { ++waitingDue_; }
    // The due time of this request came.
    void MarkDue(uint64_t arrival);

    // A query for the reply threads, held back while kMaxAtWork are there.
    void QueueForWork(QueryJob&& job) { waitingForWork_.push_back(std::move(job)); }
    // Moves the queries that may go to the reply threads now into batch.
    void MoveStartableWork(std::vector<QueryJob>& batch);
    // An answer made on the network thread.
    void AddAnswer(QueryAnswer&& answer);
    // An answer back from a reply thread; one more of its queries may start.
    void AddReturnedAnswer(QueryAnswer&& answer);

    // The next answer that may leave now, in due order; none while the
    // query that fell due first is still being answered.
    std::optional<QueryAnswer> TakeSendable();

    // Due times booked and not come.
    size_t WaitingDue() const { return waitingDue_; }
    size_t AtWork() const { return atWork_; }
    size_t WaitingForWork() const { return waitingForWork_.size(); }
    // Bytes held by answers made and not yet sent.
    size_t AnsweredBytes() const { return answeredBytes_; }

private:
    uint64_t nextArrival_ = 0;
    size_t waitingDue_ = 0;
    // Arrivals that fell due, oldest first, not yet sent.
    std::deque<uint64_t> fallenDue_;
    // Answers not yet sent, by arrival.
    std::map<uint64_t, QueryAnswer> answered_;
    size_t answeredBytes_ = 0;
    size_t atWork_ = 0;
    std::deque<QueryJob> waitingForWork_;
};

}  // namespace net
