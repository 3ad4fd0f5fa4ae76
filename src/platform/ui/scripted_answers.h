// The queue of answers a scripted responder gives, in order, and the
// requests it was asked, shared by the file, colour and print responders.
// Any thread may ask.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace korvel {

template <class Request, class Answer>
class ScriptedAnswers {
 public:
  void Queue(Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  std::vector<Request> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t Pending() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }
  // Records the request and takes the next answer; false (answer left as
  // it was) when none was queued.
  bool Take(const Request& request, Answer* answer) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (answers_.empty()) return false;
    *answer = std::move(answers_.front());
    answers_.pop_front();
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<Request> requests_;
};

}  // namespace korvel
