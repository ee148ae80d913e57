#include "reply_order.h"

#include <gtest/gtest.h>

#include <string>

namespace net {
namespace {

QueryAnswer AnswerFor(uint64_t arrival) {
    QueryAnswer a;
    a.arrival = arrival;
    a.reply.assign(4, uint8_t(arrival));
    return a;
}

// Steps on one connection's order: 'd<n>' the due time of request n came,
// 'a<n>' its answer was made (on the network thread). After every step all
// sendable answers are taken; `sent` lists them in the order they left.
TEST(ReplyOrder, RepliesLeaveInDueOrderWhoeverAnsweredFirst) {
    struct Case {
        const char* name;
        int requests;
        std::vector<std::string> steps;
        std::vector<uint64_t> sent;
    };
    const Case cases[] = {
        {"answered before due", 2, {"a0", "a1", "d0", "d1"}, {0, 1}},
        {"due before answered", 2, {"d0", "d1", "a0", "a1"}, {0, 1}},
        {"a later answer waits behind the first due", 2, {"d0", "d1", "a1", "a0"}, {0, 1}},
        {"a short delay overtakes", 3, {"a0", "a1", "a2", "d1", "d2", "d0"}, {1, 2, 0}},
        {"answered but not due stays", 2, {"a0", "a1", "d1"}, {1}},
        {"due but not answered stays", 1, {"d0"}, {}},
        {"overtaking one waits for its own answer", 2, {"a0", "d1", "d0", "a1"}, {1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ReplyOrder order;
        for (int i = 0; i < k.requests; ++i) {
            EXPECT_EQ(order.NumberRequest(), uint64_t(i));
            order.BookDue();
        }
        std::vector<uint64_t> sent;
        for (const std::string& step : k.steps) {
            uint64_t n = std::stoull(step.substr(1));
            if (step[0] == 'd') order.MarkDue(n);
            else order.AddAnswer(AnswerFor(n));
            while (auto a = order.TakeSendable()) {
                EXPECT_EQ(a->reply.size(), 4u);
                sent.push_back(a->arrival);
            }
        }
        EXPECT_EQ(sent, k.sent);
        size_t due = 0;
        for (const std::string& step : k.steps) due += step[0] == 'd';
        EXPECT_EQ(order.WaitingDue(), size_t(k.requests) - due);
        // What is held counts the answers made and not sent.
        EXPECT_EQ(order.AnsweredBytes() > 0, sent.size() < k.steps.size() - due);
    }
}

TEST(ReplyOrder, AtMostTwoQueriesOfOneConnectionAreAtWork) {
    ReplyOrder order;
    for (int i = 0; i < 5; ++i) {
        QueryJob job;
        job.arrival = order.NumberRequest();
        order.QueueForWork(std::move(job));
    }
    std::vector<QueryJob> batch;
    order.MoveStartableWork(batch);
    ASSERT_EQ(batch.size(), ReplyOrder::kMaxAtWork);
    EXPECT_EQ(batch[0].arrival, 0u);
    EXPECT_EQ(batch[1].arrival, 1u);
    order.MoveStartableWork(batch);
    EXPECT_EQ(batch.size(), 2u) << "none more until one comes back";
    order.AddReturnedAnswer(AnswerFor(1));
    order.MoveStartableWork(batch);
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[2].arrival, 2u);
    EXPECT_EQ(order.AtWork(), 2u);
    EXPECT_EQ(order.WaitingForWork(), 2u);
    // An answer made on the network thread frees no place at the pool.
    order.AddAnswer(AnswerFor(4));
    order.MoveStartableWork(batch);
    EXPECT_EQ(batch.size(), 3u);
}

}  // namespace
}  // namespace net
