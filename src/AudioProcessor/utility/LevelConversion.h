#pragma once

// Level helpers of the application code. Gains below 0.00001 (compared in
// double, so the float 0.00001f, which lies just below, counts) read as
// -1000 dB, the "silent" value the page shows.
float gainToDecibels(float gain);
float decibelsToGain(float decibels);
