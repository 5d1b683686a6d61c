#pragma once
// The "Livre de Bord": one report file per port pass (LOG.@, LOG.A, ...) written from
// scope 1, and LOG.T for all ports from scope 0.

#include <vector>

#include "common/types.h"
#include "model.h"
#include "stats/tables.h"

namespace vk {

// Writes LOG.<letter of run.current_port> for scope 1, LOG.T for scope 0, from the
// tables as end_scope left them. When models is given, the report's model is added
// to it, for the page and the data written after LOG.T.
void write_report(const Config& config, const Tables& tables, const RunState& run, int scope,
                  std::vector<ReportModel>* models = nullptr);

// The text report of a model, written as the file it names in the current directory.
void write_text_report(const ReportModel& m);

}  // namespace vk
