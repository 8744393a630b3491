#pragma once
// The flow test report of a hydrant in the register: the page names the hydrant (identifier,
// label, address), lists its results before this test and draws the supply curves of the
// latest of them paler beside this one, all in this report's units.

#include "register/Register.h"
#include "report/FlowTestReport.h"

#include <optional>
#include <string>

// The chart draws at most this many earlier curves: the latest ones.
constexpr size_t kReportEarlierCurves = 4;

// Adds the hydrant's section to `report` of `recording` analysed in flow unit `flowUnit`: the
// tests filed under it that started before this recording did are its previous results.
bool AddHydrantToReport(HydrantRegister& reg, const Hydrant& hydrant, const Storage& recording,
                        FlowUnit flowUnit, FlowTestReport& report, std::string& error);

// The report of a filed test: its recording as filed, analysed again over its spans at its
// chosen residual, with its hydrant's section. Nothing, with the reason, when it cannot be made.
std::optional<FlowTestReport> FiledTestReport(HydrantRegister& reg, int64_t testId,
                                              std::string& error);
