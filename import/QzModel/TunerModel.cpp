/*
 * Carries settings to a tuner and its readings back through atomics. A setter stores a value and
 * raises its bit in pending_; the next active process call takes the bits, hands the flagged
 * values to the tuner, analyses the block and publishes the readings. Of several values set
 * between two blocks only the last reaches the tuner. While the node is inactive the bits stay
 * raised and wait.
 */
#include "import/QzModel/TunerModel.h"

#include <algorithm>
#include <cmath>

#include "src/AudioProcessor/utility/QzLog.h"

TunerModel::TunerModel() : tuner_(createTuner()) {
    // Set directly, with no pending bit: the object is still under construction, and reference_
    // already starts at the same value.
    if (tuner_)
        tuner_->setReferenceA4(kInitialReference);
    // Lets the getters answer with the tuner's own starting state before any block has run.
    storeReadings();
}

TunerModel::~TunerModel() = default;

bool TunerModel::setReference(float hz) {
    if (!std::isfinite(hz) || !(hz >= kLowestReference && hz <= kHighestReference)) {
        qzLog(__FILE__, __LINE__, "TunerModel: reference A4 of %g Hz refused (%g to %g Hz), keeping %g Hz",
              static_cast<double>(hz), static_cast<double>(kLowestReference), static_cast<double>(kHighestReference),
              static_cast<double>(getReference()));
        return false;
    }
    post(reference_, hz, kReference);
    return true;
}

void TunerModel::selectScale(int32_t kind) { post(scale_, kind, kScale); }

void TunerModel::setReservedSetting(int32_t value) { post(reservedSetting_, value, kReservedSetting); }

void TunerModel::setMagnitudeThreshold(float value) { post(threshold_, value, kThresholdSetting); }

void TunerModel::setNormalisationFloor(float value) { post(floor_, value, kFloorSetting); }

void TunerModel::setReservedValue(float value) { post(reservedValue_, value, kReservedValue); }

void TunerModel::audioFormatChanged(const AudioFormat& format) {
    // A rate of zero or less is dropped, and the last good one stays in force.
    if (format.sampleRate > 0)
        post(sampleRate_, format.sampleRate, kRate);
}

std::wstring TunerModel::getNoteName() const {
    return std::wstring(tunerNoteName(noteIndex_.load(std::memory_order_relaxed)));
}

void TunerModel::applyPending() noexcept {
    // Acquire pairs with the setters' release: each value is there before its bit.
    const uint32_t pending = pending_.exchange(0, std::memory_order_acquire);
    if (pending == 0 || !tuner_)
        return;
    if (pending & kRate) {
        const int32_t rate = sampleRate_.load(std::memory_order_relaxed);
        // tunerRate_ starts at 0 and posted rates are positive, so the first one always gets
        // through; a repeated 48000 does not.
        if (rate != tunerRate_) {
            tunerRate_ = rate;
            tuner_->setSampleRate(static_cast<float>(rate));
        }
    }
    if (pending & kReference)
        tuner_->setReferenceA4(reference_.load(std::memory_order_relaxed));
    if (pending & kScale)
        tuner_->setScale(scale_.load(std::memory_order_relaxed));
    if (pending & kReservedSetting)
        tuner_->reservedSetting(reservedSetting_.load(std::memory_order_relaxed));
    if (pending & kThresholdSetting)
        tuner_->setParameter(4, threshold_.load(std::memory_order_relaxed));
    if (pending & kFloorSetting)
        tuner_->setParameter(5, floor_.load(std::memory_order_relaxed));
    if (pending & kReservedValue)
        tuner_->setParameter(6, reservedValue_.load(std::memory_order_relaxed));
}

void TunerModel::storeReadings() noexcept {
    if (!tuner_)
        return;
    // The five stores are independent, so a reader on another thread may briefly pair a new
    // frequency with the previous note.
    frequency_.store(tuner_->getParameter(0), std::memory_order_relaxed);
    cents_.store(tuner_->getParameter(1), std::memory_order_relaxed);
    octave_.store(tuner_->getParameter(2), std::memory_order_relaxed);
    noPitch_.store(tuner_->getParameter(3), std::memory_order_relaxed);
    noteIndex_.store(tuner_->getNoteIndex(), std::memory_order_relaxed);
}

bool TunerModel::process(AudioBuffers& buffers) {
    // Returns before applyPending, so settings posted meanwhile are kept for the next active
    // block.
    if (!isActive() || buffers.channelCount <= 0 || !buffers.inputs || !buffers.outputs)
        return false;
    applyPending();
    FloatBuffer& first = buffers.inputs[0];
    const int frames = first.size();
    if (tuner_) {
        tuner_->processMono(first.dataConst(), frames);
        storeReadings();
    }
    for (int32_t ch = 0; ch < buffers.channelCount; ++ch)
        copyFloatBuffer(buffers.outputs[ch], buffers.inputs[ch]);
    // Must follow the copy, which would otherwise overwrite the silence. The analysis has already
    // read its input by now, so muting does not affect the readings. The smaller size bounds the
    // fill: 512 input frames and an output of 256 samples clear 256.
    if (muting_.load(std::memory_order_relaxed)) {
        FloatBuffer& out = buffers.outputs[0];
        std::fill_n(out.data(), std::min(out.size(), frames), 0.0f);
    }
    return true;
}
