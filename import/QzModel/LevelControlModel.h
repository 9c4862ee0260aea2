#pragma once

#include <json/value.h>

#include <string>
#include <vector>

#include "import/QzModel/QzModel.h"
#include "src/AudioProcessor/AudioProcessorManager/ILevelControl.h"

// A piecewise-linear map between a level in decibels and a knob position,
// through points that ascend in both columns.
class LevelTaper {
public:
    struct Point {
        float decibels;
        float position;
    };

    // The straight line from (-12 dB, 0) to (+12 dB, 1).
    LevelTaper();
    // At least two points, ascending in decibels and in position; a shorter
    // list gives the straight line.
    explicit LevelTaper(std::vector<Point> points);

    // At or above the highest point 1, at or below the lowest point (and NaN)
    // 0, between two points on the line joining them.
    float positionOf(float decibels) const noexcept;
    // At or below 0 (and NaN, which counts as 0) the lowest level, at or
    // above 1 the highest, between two points on the line joining them.
    float decibelsOf(float position) const noexcept;

    float lowestDecibels() const noexcept { return points_.front().decibels; }
    float highestDecibels() const noexcept { return points_.back().decibels; }
    const std::vector<Point>& points() const noexcept { return points_; }

private:
    // Linear on the `from` column between the two points around x, which
    // lies within the list's range.
    float interpolate(float x, float Point::*from, float Point::*to) const noexcept;

    std::vector<Point> points_;
};

// The bottom bar's input or output level knob. "level" is the knob position
// 0..1; through the knob's taper (flatter round unity: 0.49 is 0 dB) it sets
// the level of a level stage of the processor in -12..+12 dB, and the stage's
// channel peaks (linear, as they come) are published as "volumeLeft" and
// "volumeRight" for the page's meters.
//
// The only model that crosses threads: the stage is attached and read under
// the shared model lock (StagePointerLock.h), held for one pointer read and
// one stage call, never while listeners run. With no stage attached, "level"
// is an ordinary stored member and drives nothing.
class LevelControlModel : public QzModel {
public:
    QzValueMap defaults() const override;
    ~LevelControlModel() override = default;
    std::string className() const override { return "LevelControlModel"; }
    // The members, and the knob's taper.
    void reset() override;
    // "level" with a stage attached is the stage's level as a position.
    QzVariantPtr get(const std::string& key) override;
    // Reads "level" only; a value that is not a number keeps the stored one.
    void fromJson(const Json::Value& json) override;
    // {"level": position}.
    Json::Value toJson() override;
    // A new "level" reaches the stage before the change event is raised.
    void valueChanged(const std::string& key, QzVariantPtr oldValue, QzVariantPtr newValue) override;

    // Not owned; null detaches.
    void setProcessor(qz::zorv::ILevelControl* processor) noexcept;
    // The level in decibels to the stage, unchanged; nothing without one.
    void pushLevel(float decibels);
    // The stage's peaks of channels 0 and 1 into "volumeLeft" and
    // "volumeRight", with their change events; nothing without a stage.
    void publishPeaks();

    const LevelTaper& taper() const noexcept { return taper_; }
    // The knob's points, lowest level first.
    static std::vector<LevelTaper::Point> knobTaperPoints();

private:
    // Runs `call` on the attached stage under the shared model lock; false
    // when none is attached.
    template <typename Call>
    bool withStage(Call&& call) const;

    qz::zorv::ILevelControl* processor_ = nullptr;
    LevelTaper taper_;
};
