/*
 * Turns a knob position into a level for an attached stage and reads the stage's level back as a
 * position. A write goes from set to valueChanged, where the taper gives decibels and pushLevel
 * hands them to the stage, and then on to the base, which stores the position and raises the
 * event. Stage calls run inside withStage under the shared lock that setProcessor also takes.
 * Until reset runs, the taper is the straight line and not the knob's own points.
 */
#include "import/QzModel/LevelControlModel.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "import/QzModel/QzJson.h"
#include "import/QzModel/StagePointerLock.h"

namespace {
const char kLevel[] = "level";

// Linear between a and b at the share t of the way.
float between(float a, float b, float t) noexcept { return a + (b - a) * t; }
}  // namespace

LevelTaper::LevelTaper() : points_{{-12.0f, 0.0f}, {12.0f, 1.0f}} {}

// The delegated constructor has already set the straight line, so a short list leaves two points
// in place. points_ therefore never holds fewer than two, which front, back and interpolate rely
// on.
LevelTaper::LevelTaper(std::vector<Point> points) : LevelTaper() {
    if (points.size() >= 2)
        points_ = std::move(points);
}

float LevelTaper::positionOf(float decibels) const noexcept {
    if (std::isnan(decibels) || decibels <= lowestDecibels())
        return 0.0f;
    if (decibels >= highestDecibels())
        return 1.0f;
    return interpolate(decibels, &Point::decibels, &Point::position);
}

float LevelTaper::decibelsOf(float position) const noexcept {
    if (std::isnan(position) || position <= 0.0f)
        return lowestDecibels();
    if (position >= 1.0f)
        return highestDecibels();
    return interpolate(position, &Point::position, &Point::decibels);
}

float LevelTaper::interpolate(float x, float Point::*from, float Point::*to) const noexcept {
    // Both columns ascend, so one search serves either direction.
    for (size_t i = 1; i < points_.size(); ++i) {
        const Point& upper = points_[i];
        if (x > upper.*from)
            continue;
        // An exact hit returns the table's own number without rounding: 0 dB gives 0.49, and 0.49
        // gives 0 dB back.
        if (x == upper.*from)
            return upper.*to;
        const Point& lower = points_[i - 1];
        // Two points with the same value make the span 0; the test below keeps that out of the
        // division.
        const float span = upper.*from - lower.*from;
        // Below the first point (a list that starts above position 0) stays there.
        if (x < lower.*from || span <= 0.0f)
            return lower.*to;
        // With the knob's points, -1.2 dB lies halfway from -2.4 to 0, so the position is 0.36 +
        // 0.13 * 0.5 = 0.425.
        return between(lower.*to, upper.*to, (x - lower.*from) / span);
    }
    // Reached when the list ends below position 1 and x lies beyond its last point.
    return points_.back().*to;
}

std::vector<LevelTaper::Point> LevelControlModel::knobTaperPoints() {
    // Steps of 2.4 dB; the positions crowd round unity gain so the middle of
    // the knob trims finely and the ends reach the range quickly.
    return {{-12.0f, 0.0f}, {-9.6f, 0.08f}, {-7.2f, 0.16f}, {-4.8f, 0.24f}, {-2.4f, 0.36f}, {0.0f, 0.49f},
            {2.4f, 0.61f},  {4.8f, 0.72f},  {7.2f, 0.82f},  {9.6f, 0.91f},  {12.0f, 1.0f}};
}

QzValueMap LevelControlModel::defaults() const {
    QzValueMap members;
    members[kLevel] = makeFloatVariant(0.0f);
    return members;
}

void LevelControlModel::reset() {
    QzModel::reset();
    taper_ = LevelTaper(knobTaperPoints());
}

template <typename Call>
bool LevelControlModel::withStage(Call&& call) const {
    // The mutex is not recursive: a call that came back into withStage or setProcessor would
    // deadlock, so callers only read or set one value inside it.
    const std::lock_guard<std::mutex> hold(zorv::models::stagePointerLock());
    if (processor_ == nullptr)
        return false;
    call(*processor_);
    return true;
}

void LevelControlModel::setProcessor(qz::zorv::ILevelControl* processor) noexcept {
    // Waits for a running stage call to end, so after a detach this model no longer uses the old
    // stage.
    const std::lock_guard<std::mutex> hold(zorv::models::stagePointerLock());
    processor_ = processor;
}

QzVariantPtr LevelControlModel::get(const std::string& key) {
    // An attached stage wins over the stored position. toJson reads through get as well, so it
    // writes the stage's position.
    if (key == kLevel) {
        float decibels = 0.0f;
        if (withStage([&decibels](qz::zorv::ILevelControl& stage) { decibels = stage.getLevel(); }))
            return makeFloatVariant(taper_.positionOf(decibels));
    }
    return QzModel::get(key);
}

void LevelControlModel::fromJson(const Json::Value& json) {
    // The isMember test matters: a missing key would read as JSON null, which readFloat turns into
    // 0, and that would move the knob to -12 dB.
    if (!json.isObject() || !json.isMember(kLevel))
        return;
    if (const std::optional<float> level = zorv::json::readFloat(zorv::json::member(json, kLevel)))
        set(kLevel, makeFloatVariant(*level));
}

Json::Value LevelControlModel::toJson() { return toJsonKeys({kLevel}); }

void LevelControlModel::valueChanged(const std::string& key, QzVariantPtr oldValue, QzVariantPtr newValue) {
    // Only a position drives the stage: a stray value of another kind must
    // not drop the level to the bottom of the range.
    if (key == kLevel && newValue && newValue->type == QzVariant::Float)
        pushLevel(taper_.decibelsOf(newValue->floatValue));
    // Comes after the push because a listener that calls get is answered by the stage.
    QzModel::valueChanged(key, std::move(oldValue), std::move(newValue));
}

void LevelControlModel::pushLevel(float decibels) {
    withStage([decibels](qz::zorv::ILevelControl& stage) { stage.setLevel(decibels); });
}

void LevelControlModel::publishPeaks() {
    float left = 0.0f;
    float right = 0.0f;
    // Both peaks are read before either is published, so a stage detached in between leaves no
    // half-updated pair. The sets run outside the lock, since their listeners may call get, which
    // takes it again.
    if (!withStage([&left](qz::zorv::ILevelControl& stage) { left = stage.getPeak(0); }))
        return;
    if (!withStage([&right](qz::zorv::ILevelControl& stage) { right = stage.getPeak(1); }))
        return;
    set("volumeLeft", makeFloatVariant(left));
    set("volumeRight", makeFloatVariant(right));
}
