#include "pipette/tokenizer/internal/token_lease.hpp"

namespace pipette::tokenizer::internal {

TokenLease::~TokenLease() {
  // The unused run joins the front of the unused chain, so that both go back in one call.
  TokenPool::Chain spare = chain_;
  for (Token* t = runEnd_; t != run_;) {
    --t;
    t->next = spare.head;
    if (spare.head == nullptr) spare.last = t;
    spare.head = t;
    ++spare.count;
  }
  pool_.giveChain(spare);
}

void TokenLease::takeBatch() {
  const TokenPool::Run run = pool_.takeFresh(nextBatch_);
  if (run.count != 0) {
    run_ = run.first;
    runEnd_ = run.first + run.count;
  } else {
    chain_ = pool_.takeChain(nextBatch_);
  }
  nextBatch_ = std::min(nextBatch_ * 2, kMaxBatch);
}

}  // namespace pipette::tokenizer::internal
