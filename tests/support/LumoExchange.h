#pragma once
// A small exchange on loopback for the Lumo tests, written from the exchange's side of the
// dialogue, apart from the source's code.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Socket.h"

namespace orv::test {

// Accepts connections and plays the exchange's data output: the login dialogue when asked
// (with a prompt that can be spoiled), then the call data; holds each connection until the
// source goes or the test ends.
class FakeExchange {
 public:
  FakeExchange(bool login, std::string firstPrompt, std::string data)
      : login_(login), prompt_(std::move(firstPrompt)), data_(std::move(data)) {
    EXPECT_EQ(listener_.Listen("127.0.0.1", 0), 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeExchange() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t Port() const { return listener_.LocalPort(); }
  int Accepted() const { return accepted_.load(); }
  std::string Credentials() {
    std::lock_guard lock(lock_);
    return credentials_;
  }

 private:
  void Run() {
    while (!stop_) {
      TcpSocket s = listener_.Accept(50);
      if (!s.Valid()) continue;
      accepted_++;
      if (login_) {
        (void)s.SendText(prompt_, 1000);
        const std::string user = ReadLine(s);
        (void)s.SendText("SMDR\rEnter Password:", 1000);
        const std::string pass = ReadLine(s);
        (void)s.SendText("*******\r", 1000);
        std::lock_guard lock(lock_);
        credentials_ = user + "/" + pass;
      }
      (void)s.SendText(data_, 1000);
      // Hold the connection until the source goes or the test ends.
      char c;
      while (!stop_ && s.Recv(&c, 1, 50) == -ETIMEDOUT) {
      }
    }
  }
  std::string ReadLine(TcpSocket& s) {
    std::string line;
    char c;
    while (s.RecvExact(&c, 1, 500) == 1) {
      line += c;
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
        return line.substr(0, line.size() - 2);
    }
    return line;
  }

  TcpListener listener_;
  const bool login_;
  const std::string prompt_, data_;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::mutex lock_;
  std::string credentials_;
  std::thread thread_;
};

}  // namespace orv::test
