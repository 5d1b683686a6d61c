#pragma once
// A fresh set of statistics tables for the tests of the event interpretation, the
// forward accounting and the report: users and days entered as the pre-scan would
// leave them, and log lines fed to the interpretation of one port's pass (the
// reference, tests/reference, which the program's accounting pass is compared with).

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/types.h"
#include "common/log_line.h"
#include "reference_passes.h"
#include "stats/events.h"
#include "stats/tables.h"

namespace vk::testing_stats {

struct Pass {
  std::unique_ptr<Tables> tables = std::make_unique<Tables>();
  std::unique_ptr<reference::Sessions> sessions = std::make_unique<reference::Sessions>();
  Config config;
  RunState run;
  LogLine line;
  std::string last_raw;  // the line split into line

  // Users and days as the pre-scan leaves them (the users already in text order).
  explicit Pass(const std::vector<std::string>& users = {"Q1ABC"},
                const std::vector<std::string>& days = {"0415"}) {
    reset_all_tables(*tables);
    for (const std::string& u : users) tables->user_table[++tables->user_count] = u;
    for (const std::string& d : days) tables->day_table[++tables->day_count] = d;
    config.bbs_call = "Q9BBS";
    config.port_labels[0] = "Clavier";
    config.port_names[1] = "VHF";
    config.port_labels[1] = "144.650";
    run.port_count = 1;
    start_pass(1);
  }

  Tables& t() { return *tables; }
  ScopeTables& s(int scope) { return tables->scopes[scope]; }

  // The start of the pass of a port: its slice cleared, every channel free.
  void start_pass(int port) {
    run.current_port = static_cast<std::uint8_t>(port);
    reference::start_pass(*tables, *sessions);
  }

  // One log line, split as the reader splits it, then interpreted. The line is kept,
  // as the reader keeps the line read last: its split pieces stay valid.
  void feed(const std::string& raw) {
    last_raw = raw;
    split_log_line(last_raw, line);
    reference::process_line(*tables, *sessions, line, run);
  }
  void feed(std::initializer_list<const char*> lines) {
    for (const char* l : lines) feed(std::string(l));
  }

  // The end of the pass: open sessions timed up to the stamp of the last line.
  void end_pass() { reference::close_sessions(*tables, *sessions, line.stamp, run); }
  reference::ChannelSlot* channel_table() { return sessions->channel_table; }

  std::uint16_t user(const std::string& call) const { return user_row(*tables, call); }
};

// The bytes of every figure, name and session of the tables, to show that a line moved
// nothing at all.
inline std::vector<unsigned char> bytes_of(const Tables& t) {
  std::vector<unsigned char> b;
  auto put = [&b](const auto& member) {
    const auto* p = reinterpret_cast<const unsigned char*>(&member);
    b.insert(b.end(), p, p + sizeof member);
  };
  put(t.scopes);
  put(t.day_table);
  put(t.day_count);
  put(t.user_table);
  put(t.user_count);
  put(t.bbs_table);
  put(t.bbs_count);
  put(t.bbs_user_flag);
  put(t.port_time);
  return b;
}
// The same with the sessions of a pass.
inline std::vector<unsigned char> bytes_of(const Pass& p) {
  std::vector<unsigned char> b = bytes_of(*p.tables);
  const auto* s = reinterpret_cast<const unsigned char*>(p.sessions.get());
  b.insert(b.end(), s, s + sizeof *p.sessions);
  return b;
}

}  // namespace vk::testing_stats
