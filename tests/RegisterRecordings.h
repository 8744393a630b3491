#pragma once
// A hydrant flow test recording for the register's tests and benchmarks: pressure in psi and
// flow in L/min, steady before, during and after the flow.

#include "recordings/Storage.h"

#include <string>

inline Storage HydrantRecording(double staticPsi = 70, double residualPsi = 50,
                                double flowLpm = 3000,
                                const std::string& startText = "3/06/2024 10:20:40",
                                int staticSamples = 10, int flowSamples = 20) {
    Storage s(startText, 1000, 1, false, 0, 1);
    float t = 1;
    auto add = [&](int n, double flow, double psi) {
        for (int k = 0; k < n; ++k, ++t)
            s.AddSample(t, static_cast<float>(flow), static_cast<float>(psi), 0);
    };
    add(staticSamples, 0, staticPsi);
    add(flowSamples, flowLpm, residualPsi);
    add(5, 0, staticPsi);
    s.flowUnit = 0;
    s.pressureUnit = 112; // PSI
    s.SetTitle("Hydrant test");
    return s;
}
