// Painting long curves on the plot canvas. The sample-point benchmarks first check that the
// canvas paints the same picture as every dot drawn in turn, and the ratio to that is printed
// at the end (medians when run with --benchmark_repetitions).
#include "RatioReporter.h"
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
struct Scene {
    Scene(int samples, int width, int height, bool dots = false) : w(width), h(height) {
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
        curve.continuous = !dots;
        curve.pen = wxPen(*wxBLUE, dots ? 6 : 2);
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
// The pixel of every sample as the canvas places it.
std::vector<wxPoint> ScenePixels(const Scene& scene) {
    std::vector<wxPoint> points;
    const auto& xs = scene.curve.GetXs();
    const auto& ys = scene.curve.GetYs();
    for (size_t i = 0; i < xs.size(); ++i)
        points.emplace_back(int((xs[i] - scene.canvas->GetCenterX()) * scene.canvas->GetScaleX()),
                            int((scene.canvas->GetCenterY() - ys[i]) * scene.canvas->GetScaleY()));
    return points;
}

// Every dot drawn in turn over the same background and axis, as the curve draws them: inside
// the plot area, and with its colour key in the legend (which stays in sample-point mode).
void PaintEveryDot(Scene& scene, const std::vector<wxPoint>& points) {
    scene.curve.visible = false;
    scene.canvas->PaintOn(scene.dc);
    scene.curve.visible = true;
    scene.dc.SetDeviceOrigin(scene.w >> 1, scene.h >> 1);
    scene.dc.SetPen(scene.curve.pen);
    {
        wxDCClipper clip(scene.dc, scene.canvas->GetPlotArea());
        for (const wxPoint& p : points)
            scene.dc.DrawLine(p, p);
    }
    scene.dc.DrawLine(55 - scene.w / 2, 22 - scene.h / 2, 75 - scene.w / 2, 22 - scene.h / 2);
    scene.dc.SetDeviceOrigin(0, 0);
}

wxImage Picture(Scene& scene) {
    scene.dc.SelectObject(wxNullBitmap);
    wxImage image = scene.bitmap.ConvertToImage();
    scene.dc.SelectObject(scene.bitmap);
    return image;
}

double g_dotsDifferentShare = -1;

void CheckDots() {
    if (g_dotsDifferentShare >= 0)
        return;
    Scene scene(1000000, 1200, 600, true);
    PaintEveryDot(scene, ScenePixels(scene));
    const wxImage every = Picture(scene);
    scene.canvas->PaintOn(scene.dc);
    const wxImage painted = Picture(scene);
    long different = 0;
    const unsigned char *p = every.GetData(), *q = painted.GetData();
    for (long i = 0; i < long(scene.w) * scene.h; ++i, p += 3, q += 3)
        different += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    g_dotsDifferentShare = 100.0 * different / (double(scene.w) * scene.h);
    if (g_dotsDifferentShare > 0.01) {
        std::fprintf(stderr, "the dots differ from every dot drawn in %.4f %% of the pixels\n",
                     g_dotsDifferentShare);
        std::exit(1);
    }
}

// A whole paint of 1,000,000 samples as 6-pixel dots on 1200 x 600.
void BM_PaintMillionDots(benchmark::State& state) {
    CheckDots();
    Scene scene(1000000, 1200, 600, true);
    for (auto _ : state)
        scene.canvas->PaintOn(scene.dc);
}
BENCHMARK(BM_PaintMillionDots)->Unit(benchmark::kMillisecond);

// For comparison: the same paint with every one of the dots drawn.
void BM_PaintEveryDot(benchmark::State& state) {
    CheckDots();
    Scene scene(1000000, 1200, 600, true);
    const std::vector<wxPoint> points = ScenePixels(scene);
    for (auto _ : state)
        PaintEveryDot(scene, points);
}
BENCHMARK(BM_PaintEveryDot)->Unit(benchmark::kMillisecond)->Iterations(1);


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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double dots = reporter.Median("BM_PaintMillionDots");
    const double every = reporter.Median("BM_PaintEveryDot");
    if (dots > 0) {
        std::printf("dots: 1,000,000 samples painted in %.1f ms (median; goal 50 ms), "
                    "%.4f %% of the pixels differ from every dot drawn",
                    dots, g_dotsDifferentShare);
        if (every > 0)
            std::printf(", %.0fx faster than drawing every dot (%.0f ms)", every / dots, every);
        std::printf("\n");
    }
    wxEntryCleanup();
    return 0;
}
