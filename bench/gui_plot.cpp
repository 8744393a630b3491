// Painting long curves on the plot canvas.
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <random>
#include <vector>

namespace {
struct Scene {
    Scene(int samples, int width, int height) : w(width), h(height) {
        frame = new wxFrame(nullptr, wxID_ANY, "bench");
        canvas = new mpWindow(frame, wxID_ANY);
        std::vector<float> xs(samples), ys(samples);
        std::mt19937 random(1);
        std::normal_distribution<float> step(0, 1);
        float y = 0;
        for (int i = 0; i < samples; ++i) {
            xs[i] = i * 0.1f;
            ys[i] = y += step(random);
        }
        curve.continuous = true;
        curve.pen = wxPen(*wxBLUE, 2);
        curve.SetPointsXY(xs, ys, 0);
        axis = new mpScaleX("Cas", 2, true, false);
        canvas->AppendLayer(axis);
        canvas->AppendLayer(&curve);
        canvas->SetScaleX((w - 100) / (curve.MaxX() - curve.MinX()));
        canvas->SetCenterX((curve.MaxX() + curve.MinX()) / 2);
        canvas->SetScaleY((h - 60) / (curve.MaxY() - curve.MinY()));
        canvas->SetCenterY((curve.MaxY() + curve.MinY()) / 2);
        bitmap.Create(w, h, 24);
        dc.SelectObject(bitmap);
    }
    ~Scene() {
        dc.SelectObject(wxNullBitmap);
        delete frame;
        delete axis;
    }
    int w, h;
    wxFrame* frame;
    mpWindow* canvas;
    mpScaleX* axis;
    mpFXYVector curve;
    wxBitmap bitmap;
    wxMemoryDC dc;
};

// A whole paint (background, axis, curve, copy) of 1,000,000 samples on 1200 x 600.
void BM_PaintMillionSamples(benchmark::State& state) {
    Scene scene(1000000, 1200, 600);
    for (auto _ : state)
        scene.canvas->PaintOn(scene.dc);
}
BENCHMARK(BM_PaintMillionSamples)->Unit(benchmark::kMillisecond);

// 100,000 samples zoomed in to a tenth of their length.
void BM_PaintZoomedTenth(benchmark::State& state) {
    Scene scene(100000, 1200, 600);
    scene.canvas->SetScaleX(scene.canvas->GetScaleX() * 10);
    for (auto _ : state)
        scene.canvas->PaintOn(scene.dc);
}
BENCHMARK(BM_PaintZoomedTenth)->Unit(benchmark::kMillisecond);

// For comparison: one DrawLines through every one of the 1,000,000 points.
void BM_DrawLinesEveryPoint(benchmark::State& state) {
    Scene scene(1000000, 1200, 600);
    std::vector<wxPoint> points;
    const auto& xs = scene.curve.GetXs();
    const auto& ys = scene.curve.GetYs();
    for (size_t i = 0; i < xs.size(); ++i)
        points.emplace_back(int((xs[i] - scene.canvas->GetCenterX()) * scene.canvas->GetScaleX()),
                            int((scene.canvas->GetCenterY() - ys[i]) * scene.canvas->GetScaleY()));
    scene.dc.SetDeviceOrigin(600, 300);
    scene.dc.SetPen(scene.curve.pen);
    for (auto _ : state)
        scene.dc.DrawLines(int(points.size()), points.data());
}
BENCHMARK(BM_DrawLinesEveryPoint)->Unit(benchmark::kMillisecond)->Iterations(3);
class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
