/*
 * Sets fixed designs by position; runBodyVoicing chains the filters in this index order.
 */
#include "dsp/framework/BodyVoicing.h"

void designBodyVoicing(BodyVoicing& voicing) {
    voicing[0].setHighPass(0.0f, 80.0f, 1.24f);
    voicing[1].setPeak(-4.05f, 251.0f, 1.0f);
    voicing[2].setPeak(1.92f, 774.0f, 0.38f);
    voicing[3].setPeak(-2.69f, 1600.0f, 1.0f);
}
