/*
 * A ResponseChart that records what a Plot sends it, for the tests to inspect. Each override first
 * appends its own name to `calls`, so tests can check the order of calls and count them. It then
 * stores its arguments: curves by id, blocks by index, and parameters, fills and display switches
 * in arrival order. UpdateCurvePage only counts.
 */
#pragma once
// A chart that remembers what a Plot asked it to draw.

#include <map>
#include <string>
#include <vector>

#include "curves/ResponseChart.h"

struct RecordingChart final : merida::curves::ResponseChart {
    using Rgb = merida::curves::Rgb;
    // FFTDraw keeps the colour and style of the first draw of an id, because try_emplace does not
    // replace an existing entry. It replaces the values on every draw.
    struct Curve {
        std::vector<double> values;
        Rgb colour;
        int style = 0;
    };
    // DrawBlock and SetBlockParameter fill different fields of the same entry, which map
    // operator[] creates on first use. `code` stays -1 until SetBlockParameter is called.
    struct Block {
        double y = 0, x = 0;
        Rgb colour;
        bool hidden = false;
        int kind = 0;
        double frequency = 0, gain = 0, q = 0;
        int code = -1;
        bool bypassed = false;
    };
    struct Param {
        int kind = 0;
        double gain = 0, x = 0;
        float frequency = 0;
        double q = 0;
        Rgb colour;
    };

    std::map<int, Curve> curves;
    std::map<int, Block> blocks;
    std::vector<Param> params;
    std::vector<std::vector<double>> fills;
    std::vector<bool> displays;
    std::vector<std::string> calls;  // method names in call order
    int pageUpdates = 0;

    void FFTDraw(std::span<const double> values, int id, Rgb colour, int style) override {
        calls.push_back("FFTDraw");
        auto [it, added] = curves.try_emplace(id, Curve{{}, colour, style});
        it->second.values.assign(values.begin(), values.end());
    }
    // Returns true only if the id was drawn. The name is recorded even when nothing is erased,
    // which lets a test count removals.
    bool RemovePlot(int id) override {
        calls.push_back("RemovePlot");
        return curves.erase(id) > 0;
    }
    void DrawBlock(double y, double x, Rgb colour, int index, bool hidden, int kind) override {
        calls.push_back("DrawBlock");
        Block& b = blocks[index];
        b.y = y;
        b.x = x;
        b.colour = colour;
        b.hidden = hidden;
        b.kind = kind;
    }
    // Also creates a default block for an index that was never drawn.
    void SetBlockBypassed(int index, bool bypassed) override {
        calls.push_back("SetBlockBypassed");
        blocks[index].bypassed = bypassed;
    }
    void SetBlockParameter(int index, double frequency, double gain, double q, int code) override {
        calls.push_back("SetBlockParameter");
        Block& b = blocks[index];
        b.frequency = frequency;
        b.gain = gain;
        b.q = q;
        b.code = code;
    }
    void DrawParam(int kind, double gain, double x, float frequency, double q, Rgb colour) override {
        calls.push_back("DrawParam");
        params.push_back({kind, gain, x, frequency, q, colour});
    }
    // The first argument is ignored; only the values are kept.
    void DrawCurveFill(int, std::span<const double> values) override {
        calls.push_back("DrawCurveFill");
        fills.emplace_back(values.begin(), values.end());
    }
    void SetCurveDisplay(bool on) override {
        calls.push_back("SetCurveDisplay");
        displays.push_back(on);
    }
    void UpdateCurvePage() override {
        calls.push_back("UpdateCurvePage");
        ++pageUpdates;
    }
};
