/*
 * Brings together two events that may come in either order, a request falling due and its answer
 * being made. TakeSendable releases an answer only when the front of fallenDue_ has one in
 * answered_, so one slow query holds back the later ones.
 */
#include "reply_order.h"

namespace net {

void ReplyOrder::MarkDue(uint64_t arrival) {
    if (waitingDue_ > 0) --waitingDue_;
    fallenDue_.push_back(arrival);
}

void ReplyOrder::MoveStartableWork(std::vector<QueryJob>& batch) {
    while (atWork_ < kMaxAtWork && !waitingForWork_.empty()) {
        batch.push_back(std::move(waitingForWork_.front()));
        waitingForWork_.pop_front();
        ++atWork_;
    }
}

void ReplyOrder::AddAnswer(QueryAnswer&& answer) {
    // Size and arrival are read before the move, which may leave the source empty.
    answeredBytes_ += answer.reply.capacity();
    uint64_t arrival = answer.arrival;
    answered_.insert_or_assign(arrival, std::move(answer));
}

void ReplyOrder::AddReturnedAnswer(QueryAnswer&& answer) {
    if (atWork_ > 0) --atWork_;
    AddAnswer(std::move(answer));
}

std::optional<QueryAnswer> ReplyOrder::TakeSendable() {
    if (fallenDue_.empty()) return std::nullopt;
    auto it = answered_.find(fallenDue_.front());
    if (it == answered_.end()) return std::nullopt;
    QueryAnswer a = std::move(it->second);
    answered_.erase(it);
    fallenDue_.pop_front();
    answeredBytes_ -= a.reply.capacity();
    return a;
}

}  // namespace net
