/*
 * Turns a built-in text table into the factory kits and carries values between kits and the
 * plug-in's parameters. Each row is split into ID and value pairs, filled up with defaults and
 * kept in one list that is built on first use and then shared by reference. Resolving a kit walks
 * the processor's parameters and returns the values they would take, without changing them;
 * capturing makes the same walk and reads their present values. The rest converts a kit's origin
 * to text and back, and finds the user's kit files.
 */
#include "Kits.h"

#include "KitFile.h"
#include "instrument/Parameters.h"

namespace brakka
{
namespace
{
// Each kit's values by parameter ID, in each parameter's own units, as
// "ID value" pairs. A parameter a kit leaves out takes its default.
struct FactoryKit
{
    // Serves as the kit's name, as the key of its origin and as what findFactoryKit searches for.
    // That search ignores letter case and takes the first match, so a second row whose name
    // differs only in case could not be found by name.
    const char* name;
    const char* description;
    // Adjacent string literals are joined with nothing between them, which is why each line of
    // values but the last ends in a space. Without it, "KICK_FM 0.5" and "SNARE_DECAY 0.25" would
    // fuse into the token "0.5SNARE_DECAY", and the pairs after it would be read one place off.
    const char* values;
};

// Row order is the order of getFactoryKits. CurrentKit gives a new instance the first row's name
// while its parameters stand at their defaults, so that row's values have to equal the defaults,
// and a new kit belongs after it.
const FactoryKit factoryKits[] = {
    { "Default", "The instrument as it starts: a round kick, a short ringing snare, clean hats and a bright knock.",
        "KICK_DECAY 0.25  KICK_SHAPE 1  KICK_LEVEL 0.5  KICK_DRIVE 1  KICK_NOISE 0.01  KICK_NOTE 33  KICK_IMPACT 0.05  KICK_FM 0.5 "
        "SNARE_DECAY 0.25  SNARE_SHAPE 1  SNARE_LEVEL 0.3  SNARE_DRIVE 2  SNARE_NOISE 0.01  SNARE_REVERB 0.3  SNARE_REVERB_SIZE 0.3  SNARE_GATE_THRESHOLD -40  SNARE_NOTE 45  SNARE_IMPACT 0.05  SNARE_FM 0.5 "
        "HIHAT_DECAY 0.15  HIHAT_LEVEL 0.6  HIHAT_SHAPE 2  HIHAT_DRIVE 1  HIHAT_NOISE 0.8  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.25  WOOD_SHAPE 1  WOOD_LEVEL 0.3  WOOD_CUTOFF 7500  WOOD_FM_RATIO_M1 5  WOOD_FM_RATIO_M2 0.5  WOOD_REVERB 0.3  WOOD_REVERB_SIZE 0.3  WOOD_NOTE 60 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 20000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },

    { "Tight Dry", "Short, punchy and dry: a clipped kick, a gated snare without room, closed hats.",
        "KICK_DECAY 0.16  KICK_SHAPE 3  KICK_LEVEL 0.6  KICK_DRIVE 2  KICK_NOISE 0.005  KICK_NOTE 34  KICK_IMPACT 0.15  KICK_FM 0.4 "
        "SNARE_DECAY 0.12  SNARE_SHAPE 2.5  SNARE_LEVEL 0.35  SNARE_DRIVE 3  SNARE_NOISE 0.02  SNARE_REVERB 0  SNARE_REVERB_SIZE 0.2  SNARE_GATE_THRESHOLD -18  SNARE_NOTE 46  SNARE_IMPACT 0.03  SNARE_FM 0.35 "
        "HIHAT_DECAY 0.05  HIHAT_LEVEL 0.55  HIHAT_SHAPE 3  HIHAT_DRIVE 2  HIHAT_NOISE 0.8  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.06  WOOD_SHAPE 2  WOOD_LEVEL 0.3  WOOD_CUTOFF 6000  WOOD_FM_RATIO_M1 4  WOOD_FM_RATIO_M2 1  WOOD_REVERB 0  WOOD_REVERB_SIZE 0.1  WOOD_NOTE 64 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 20000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },

    { "Deep Long", "Long low booms, a snare in a big hall, open hats and a ringing block.",
        "KICK_DECAY 0.95  KICK_SHAPE 1.4  KICK_LEVEL 0.6  KICK_DRIVE 1  KICK_NOISE 0.003  KICK_NOTE 26  KICK_IMPACT 0.03  KICK_FM 0.2 "
        "SNARE_DECAY 0.45  SNARE_SHAPE 1.3  SNARE_LEVEL 0.3  SNARE_DRIVE 2  SNARE_NOISE 0.03  SNARE_REVERB 0.5  SNARE_REVERB_SIZE 0.9  SNARE_GATE_THRESHOLD -50  SNARE_NOTE 41  SNARE_IMPACT 0.08  SNARE_FM 0.3 "
        "HIHAT_DECAY 0.6  HIHAT_LEVEL 0.45  HIHAT_SHAPE 1.5  HIHAT_DRIVE 1  HIHAT_NOISE 0.7  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.45  WOOD_SHAPE 1.2  WOOD_LEVEL 0.3  WOOD_CUTOFF 3000  WOOD_FM_RATIO_M1 3  WOOD_FM_RATIO_M2 0.5  WOOD_REVERB 0.5  WOOD_REVERB_SIZE 0.9  WOOD_NOTE 62 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 14000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },

    { "Bright Electro", "Snappy machine kit: a clicky kick with FM bite, a high tight snare, sizzling hats.",
        "KICK_DECAY 0.3  KICK_SHAPE 2.5  KICK_LEVEL 0.4  KICK_DRIVE 2  KICK_NOISE 0.02  KICK_NOTE 33  KICK_IMPACT 0.35  KICK_FM 0.85 "
        "SNARE_DECAY 0.15  SNARE_SHAPE 2  SNARE_LEVEL 0.28  SNARE_DRIVE 5  SNARE_NOISE 0.2  SNARE_REVERB 0.2  SNARE_REVERB_SIZE 0.4  SNARE_GATE_THRESHOLD -30  SNARE_NOTE 48  SNARE_IMPACT 0.02  SNARE_FM 0.8 "
        "HIHAT_DECAY 0.08  HIHAT_LEVEL 0.4  HIHAT_SHAPE 2.5  HIHAT_DRIVE 4  HIHAT_NOISE 1  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.08  WOOD_SHAPE 1.5  WOOD_LEVEL 0.2  WOOD_CUTOFF 7500  WOOD_FM_RATIO_M1 11  WOOD_FM_RATIO_M2 3  WOOD_REVERB 0.1  WOOD_REVERB_SIZE 0.3  WOOD_NOTE 72 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 20000  GLOBAL_RES 0.1  GLOBAL_SATURATION_LEVEL 0" },

    { "Lo-Fi Crush", "Driven drums through a dark, resonant filter and heavy saturation.",
        "KICK_DECAY 0.35  KICK_SHAPE 1.8  KICK_LEVEL 0.5  KICK_DRIVE 6  KICK_NOISE 0.05  KICK_NOTE 32  KICK_IMPACT 0.1  KICK_FM 0.5 "
        "SNARE_DECAY 0.2  SNARE_SHAPE 1.5  SNARE_LEVEL 0.35  SNARE_DRIVE 7  SNARE_NOISE 0.15  SNARE_REVERB 0.15  SNARE_REVERB_SIZE 0.3  SNARE_GATE_THRESHOLD -35  SNARE_NOTE 44  SNARE_IMPACT 0.04  SNARE_FM 0.6 "
        "HIHAT_DECAY 0.1  HIHAT_LEVEL 0.45  HIHAT_SHAPE 2.5  HIHAT_DRIVE 6  HIHAT_NOISE 0.8  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.15  WOOD_SHAPE 1.5  WOOD_LEVEL 0.3  WOOD_CUTOFF 1800  WOOD_FM_RATIO_M1 5  WOOD_FM_RATIO_M2 1.5  WOOD_REVERB 0.1  WOOD_REVERB_SIZE 0.3  WOOD_NOTE 61 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 3500  GLOBAL_RES 0.35  GLOBAL_SATURATION_LEVEL 0.85" },

    { "Dub Echo", "A deep kick and a roomy snare sent into long echoes, just off the beat, that fall away.",
        "KICK_DECAY 0.6  KICK_SHAPE 1.5  KICK_LEVEL 0.22  KICK_DRIVE 1  KICK_NOISE 0.005  KICK_NOTE 28  KICK_IMPACT 0.04  KICK_FM 0.3 "
        "SNARE_DECAY 0.3  SNARE_SHAPE 1.5  SNARE_LEVEL 0.18  SNARE_DRIVE 2  SNARE_NOISE 0.05  SNARE_REVERB 0.55  SNARE_REVERB_SIZE 0.85  SNARE_GATE_THRESHOLD -45  SNARE_NOTE 43  SNARE_IMPACT 0.06  SNARE_FM 0.4 "
        "HIHAT_DECAY 0.07  HIHAT_LEVEL 0.3  HIHAT_SHAPE 2.5  HIHAT_DRIVE 1  HIHAT_NOISE 0.8  HIHAT_DELAY 0.25  HIHAT_DELAY_LEVEL 0.3  HIHAT_DELAY_FEEDBACK 3 "
        "WOOD_DECAY 0.2  WOOD_SHAPE 1  WOOD_LEVEL 0.2  WOOD_CUTOFF 4000  WOOD_FM_RATIO_M1 2  WOOD_FM_RATIO_M2 0.5  WOOD_REVERB 0.4  WOOD_REVERB_SIZE 0.7  WOOD_NOTE 65 "
        "GLOBAL_DELAY 0.38  GLOBAL_DELAY_LEVEL 0.2  GLOBAL_DELAY_FEEDBACK 4  GLOBAL_CUTOFF 6000  GLOBAL_RES 0.2  GLOBAL_SATURATION_LEVEL 0.15" },

    { "Minimal Tick", "Tiny clicks and blips for sparse, quiet patterns.",
        "KICK_DECAY 0.07  KICK_SHAPE 4  KICK_LEVEL 0.4  KICK_DRIVE 1  KICK_NOISE 0  KICK_NOTE 36  KICK_IMPACT 0.6  KICK_FM 0.1 "
        "SNARE_DECAY 0.03  SNARE_SHAPE 3  SNARE_LEVEL 0.25  SNARE_DRIVE 1  SNARE_NOISE 0  SNARE_REVERB 0.05  SNARE_REVERB_SIZE 0.2  SNARE_GATE_THRESHOLD -40  SNARE_NOTE 48  SNARE_IMPACT 0.004  SNARE_FM 0.2 "
        "HIHAT_DECAY 0.02  HIHAT_LEVEL 0.5  HIHAT_SHAPE 5  HIHAT_DRIVE 1  HIHAT_NOISE 0.6  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.03  WOOD_SHAPE 2  WOOD_LEVEL 0.35  WOOD_CUTOFF 7500  WOOD_FM_RATIO_M1 16  WOOD_FM_RATIO_M2 0.5  WOOD_REVERB 0  WOOD_REVERB_SIZE 0.1  WOOD_NOTE 72 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 20000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },

    { "Industrial Drive", "Everything pushed into the red: noisy FM kick, distorted snare, grinding hats.",
        "KICK_DECAY 0.5  KICK_SHAPE 1.6  KICK_LEVEL 0.55  KICK_DRIVE 10  KICK_NOISE 0.2  KICK_NOTE 24  KICK_IMPACT 0.5  KICK_FM 1 "
        "SNARE_DECAY 0.3  SNARE_SHAPE 1.4  SNARE_LEVEL 0.35  SNARE_DRIVE 10  SNARE_NOISE 0.25  SNARE_REVERB 0.35  SNARE_REVERB_SIZE 0.5  SNARE_GATE_THRESHOLD -12  SNARE_NOTE 38  SNARE_IMPACT 0.1  SNARE_FM 1 "
        "HIHAT_DECAY 0.25  HIHAT_LEVEL 0.5  HIHAT_SHAPE 1.2  HIHAT_DRIVE 10  HIHAT_NOISE 1  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.2  WOOD_SHAPE 1  WOOD_LEVEL 0.25  WOOD_CUTOFF 4000  WOOD_FM_RATIO_M1 13.5  WOOD_FM_RATIO_M2 7  WOOD_REVERB 0.2  WOOD_REVERB_SIZE 0.4  WOOD_NOTE 60 "
        "GLOBAL_DELAY 0.13  GLOBAL_DELAY_LEVEL 0.12  GLOBAL_DELAY_FEEDBACK 2  GLOBAL_CUTOFF 9000  GLOBAL_RES 0.5  GLOBAL_SATURATION_LEVEL 1" },

    { "Sub Boom", "A long pure sub kick with almost no click, a soft snare and quiet hats.",
        "KICK_DECAY 1  KICK_SHAPE 1.2  KICK_LEVEL 0.7  KICK_DRIVE 1  KICK_NOISE 0  KICK_NOTE 24  KICK_IMPACT 0.01  KICK_FM 0.05 "
        "SNARE_DECAY 0.2  SNARE_SHAPE 1.5  SNARE_LEVEL 0.25  SNARE_DRIVE 1  SNARE_NOISE 0.01  SNARE_REVERB 0.25  SNARE_REVERB_SIZE 0.5  SNARE_GATE_THRESHOLD -40  SNARE_NOTE 43  SNARE_IMPACT 0.03  SNARE_FM 0.3 "
        "HIHAT_DECAY 0.06  HIHAT_LEVEL 0.35  HIHAT_SHAPE 3  HIHAT_DRIVE 1  HIHAT_NOISE 0.6  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.12  WOOD_SHAPE 1.5  WOOD_LEVEL 0.2  WOOD_CUTOFF 2500  WOOD_FM_RATIO_M1 1.5  WOOD_FM_RATIO_M2 0.5  WOOD_REVERB 0.2  WOOD_REVERB_SIZE 0.3  WOOD_NOTE 65 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 20000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },

    { "Room Kit", "Close to a played kit: a woody kick, a snare with some room, natural hats.",
        "KICK_DECAY 0.35  KICK_SHAPE 2  KICK_LEVEL 0.55  KICK_DRIVE 1  KICK_NOISE 0.02  KICK_NOTE 31  KICK_IMPACT 0.08  KICK_FM 0.35 "
        "SNARE_DECAY 0.22  SNARE_SHAPE 1.6  SNARE_LEVEL 0.3  SNARE_DRIVE 3  SNARE_NOISE 0.08  SNARE_REVERB 0.45  SNARE_REVERB_SIZE 0.55  SNARE_GATE_THRESHOLD -45  SNARE_NOTE 44  SNARE_IMPACT 0.05  SNARE_FM 0.45 "
        "HIHAT_DECAY 0.12  HIHAT_LEVEL 0.5  HIHAT_SHAPE 2  HIHAT_DRIVE 1  HIHAT_NOISE 0.7  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.15  WOOD_SHAPE 1.5  WOOD_LEVEL 0.3  WOOD_CUTOFF 5000  WOOD_FM_RATIO_M1 3.5  WOOD_FM_RATIO_M2 1  WOOD_REVERB 0.35  WOOD_REVERB_SIZE 0.5  WOOD_NOTE 62 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 16000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },

    { "Dusty Tape", "Warm and rounded: rolled-off highs and gentle saturation, like an old tape.",
        "KICK_DECAY 0.4  KICK_SHAPE 1.5  KICK_LEVEL 0.32  KICK_DRIVE 3  KICK_NOISE 0.02  KICK_NOTE 31  KICK_IMPACT 0.06  KICK_FM 0.4 "
        "SNARE_DECAY 0.2  SNARE_SHAPE 1.5  SNARE_LEVEL 0.22  SNARE_DRIVE 3  SNARE_NOISE 0.05  SNARE_REVERB 0.25  SNARE_REVERB_SIZE 0.4  SNARE_GATE_THRESHOLD -40  SNARE_NOTE 42  SNARE_IMPACT 0.05  SNARE_FM 0.5 "
        "HIHAT_DECAY 0.1  HIHAT_LEVEL 0.3  HIHAT_SHAPE 3  HIHAT_DRIVE 2  HIHAT_NOISE 0.7  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.15  WOOD_SHAPE 1.5  WOOD_LEVEL 0.25  WOOD_CUTOFF 3500  WOOD_FM_RATIO_M1 4  WOOD_FM_RATIO_M2 1  WOOD_REVERB 0.2  WOOD_REVERB_SIZE 0.4  WOOD_NOTE 63 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 6000  GLOBAL_RES 0.05  GLOBAL_SATURATION_LEVEL 0.4" },

    { "Metal Clang", "Ringing FM metal: clangy kick and snare, comb-filtered hats, a bell-like block.",
        "KICK_DECAY 0.3  KICK_SHAPE 1.5  KICK_LEVEL 0.4  KICK_DRIVE 2  KICK_NOISE 0.05  KICK_NOTE 35  KICK_IMPACT 0.2  KICK_FM 1 "
        "SNARE_DECAY 0.3  SNARE_SHAPE 1.5  SNARE_LEVEL 0.25  SNARE_DRIVE 4  SNARE_NOISE 0.05  SNARE_REVERB 0.2  SNARE_REVERB_SIZE 0.6  SNARE_GATE_THRESHOLD -40  SNARE_NOTE 47  SNARE_IMPACT 0.03  SNARE_FM 1 "
        "HIHAT_DECAY 0.15  HIHAT_LEVEL 0.3  HIHAT_SHAPE 2  HIHAT_DRIVE 5  HIHAT_NOISE 0.9  HIHAT_DELAY 0.01  HIHAT_DELAY_LEVEL 0.45  HIHAT_DELAY_FEEDBACK 6 "
        "WOOD_DECAY 0.35  WOOD_SHAPE 1.2  WOOD_LEVEL 0.25  WOOD_CUTOFF 7500  WOOD_FM_RATIO_M1 7.5  WOOD_FM_RATIO_M2 3.5  WOOD_REVERB 0.2  WOOD_REVERB_SIZE 0.5  WOOD_NOTE 69 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 20000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },

    { "Rattle Hats", "A long sliding low kick under hats that roll into fast repeats.",
        "KICK_DECAY 0.8  KICK_SHAPE 1.3  KICK_LEVEL 0.6  KICK_DRIVE 1  KICK_NOISE 0.01  KICK_NOTE 25  KICK_IMPACT 0.05  KICK_FM 0.2 "
        "SNARE_DECAY 0.18  SNARE_SHAPE 2  SNARE_LEVEL 0.35  SNARE_DRIVE 3  SNARE_NOISE 0.08  SNARE_REVERB 0.3  SNARE_REVERB_SIZE 0.7  SNARE_GATE_THRESHOLD -35  SNARE_NOTE 46  SNARE_IMPACT 0.02  SNARE_FM 0.6 "
        "HIHAT_DECAY 0.04  HIHAT_LEVEL 0.5  HIHAT_SHAPE 4  HIHAT_DRIVE 2  HIHAT_NOISE 0.9  HIHAT_DELAY 0.06  HIHAT_DELAY_LEVEL 0.45  HIHAT_DELAY_FEEDBACK 4 "
        "WOOD_DECAY 0.1  WOOD_SHAPE 1.5  WOOD_LEVEL 0.25  WOOD_CUTOFF 7500  WOOD_FM_RATIO_M1 9  WOOD_FM_RATIO_M2 0.5  WOOD_REVERB 0.2  WOOD_REVERB_SIZE 0.4  WOOD_NOTE 70 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 20000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },

    { "Next Room", "The party through the wall: only the low end and a boomy thud get through.",
        "KICK_DECAY 0.45  KICK_SHAPE 1.5  KICK_LEVEL 0.8  KICK_DRIVE 2  KICK_NOISE 0.01  KICK_NOTE 30  KICK_IMPACT 0.05  KICK_FM 0.3 "
        "SNARE_DECAY 0.25  SNARE_SHAPE 1.2  SNARE_LEVEL 0.45  SNARE_DRIVE 2  SNARE_NOISE 0.03  SNARE_REVERB 0.4  SNARE_REVERB_SIZE 0.7  SNARE_GATE_THRESHOLD -40  SNARE_NOTE 40  SNARE_IMPACT 0.05  SNARE_FM 0.4 "
        "HIHAT_DECAY 0.15  HIHAT_LEVEL 0.6  HIHAT_SHAPE 2  HIHAT_DRIVE 1  HIHAT_NOISE 0.8  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.25  WOOD_SHAPE 1  WOOD_LEVEL 0.3  WOOD_CUTOFF 7500  WOOD_FM_RATIO_M1 5  WOOD_FM_RATIO_M2 0.5  WOOD_REVERB 0.3  WOOD_REVERB_SIZE 0.3  WOOD_NOTE 60 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 400  GLOBAL_RES 0.25  GLOBAL_SATURATION_LEVEL 0.1" },

    { "Cavern", "Drums lost in a huge space: washed reverbs and long, slow echoes.",
        "KICK_DECAY 0.5  KICK_SHAPE 1.5  KICK_LEVEL 0.25  KICK_DRIVE 1  KICK_NOISE 0.01  KICK_NOTE 29  KICK_IMPACT 0.05  KICK_FM 0.3 "
        "SNARE_DECAY 0.4  SNARE_SHAPE 1.2  SNARE_LEVEL 0.17  SNARE_DRIVE 2  SNARE_NOISE 0.05  SNARE_REVERB 0.8  SNARE_REVERB_SIZE 1  SNARE_GATE_THRESHOLD -50  SNARE_NOTE 42  SNARE_IMPACT 0.08  SNARE_FM 0.4 "
        "HIHAT_DECAY 0.2  HIHAT_LEVEL 0.3  HIHAT_SHAPE 2  HIHAT_DRIVE 2  HIHAT_NOISE 0.9  HIHAT_DELAY 0.75  HIHAT_DELAY_LEVEL 0.3  HIHAT_DELAY_FEEDBACK 2 "
        "WOOD_DECAY 0.3  WOOD_SHAPE 1.2  WOOD_LEVEL 0.2  WOOD_CUTOFF 3000  WOOD_FM_RATIO_M1 2.5  WOOD_FM_RATIO_M2 1  WOOD_REVERB 0.8  WOOD_REVERB_SIZE 1  WOOD_NOTE 60 "
        "GLOBAL_DELAY 0.5  GLOBAL_DELAY_LEVEL 0.15  GLOBAL_DELAY_FEEDBACK 3  GLOBAL_CUTOFF 20000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },

    { "Acid Squelch", "A resonant low-pass close to the kick's pitch, gently saturated.",
        "KICK_DECAY 0.3  KICK_SHAPE 1.8  KICK_LEVEL 0.25  KICK_DRIVE 2  KICK_NOISE 0.02  KICK_NOTE 33  KICK_IMPACT 0.1  KICK_FM 0.6 "
        "SNARE_DECAY 0.18  SNARE_SHAPE 1.6  SNARE_LEVEL 0.2  SNARE_DRIVE 4  SNARE_NOISE 0.05  SNARE_REVERB 0.15  SNARE_REVERB_SIZE 0.3  SNARE_GATE_THRESHOLD -35  SNARE_NOTE 45  SNARE_IMPACT 0.03  SNARE_FM 0.6 "
        "HIHAT_DECAY 0.08  HIHAT_LEVEL 0.35  HIHAT_SHAPE 2.5  HIHAT_DRIVE 3  HIHAT_NOISE 0.8  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.12  WOOD_SHAPE 1.5  WOOD_LEVEL 0.2  WOOD_CUTOFF 7500  WOOD_FM_RATIO_M1 6  WOOD_FM_RATIO_M2 1.5  WOOD_REVERB 0.1  WOOD_REVERB_SIZE 0.3  WOOD_NOTE 67 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 1200  GLOBAL_RES 0.85  GLOBAL_SATURATION_LEVEL 0.3" },

    { "Brushes & Wood", "Soft and acoustic: brushed snare wash, airy hats, a warm wood block.",
        "KICK_DECAY 0.25  KICK_SHAPE 1.5  KICK_LEVEL 0.35  KICK_DRIVE 1  KICK_NOISE 0.02  KICK_NOTE 30  KICK_IMPACT 0.01  KICK_FM 0.25 "
        "SNARE_DECAY 0.4  SNARE_SHAPE 2  SNARE_LEVEL 0.25  SNARE_DRIVE 1  SNARE_NOISE 0.25  SNARE_REVERB 0.3  SNARE_REVERB_SIZE 0.4  SNARE_GATE_THRESHOLD -50  SNARE_NOTE 40  SNARE_IMPACT 0.2  SNARE_FM 0.1 "
        "HIHAT_DECAY 0.35  HIHAT_LEVEL 0.35  HIHAT_SHAPE 1.5  HIHAT_DRIVE 1  HIHAT_NOISE 0.4  HIHAT_DELAY 0  HIHAT_DELAY_LEVEL 0  HIHAT_DELAY_FEEDBACK 1 "
        "WOOD_DECAY 0.2  WOOD_SHAPE 1.5  WOOD_LEVEL 0.35  WOOD_CUTOFF 2500  WOOD_FM_RATIO_M1 2  WOOD_FM_RATIO_M2 1  WOOD_REVERB 0.25  WOOD_REVERB_SIZE 0.4  WOOD_NOTE 64 "
        "GLOBAL_DELAY 0  GLOBAL_DELAY_LEVEL 0  GLOBAL_DELAY_FEEDBACK 1  GLOBAL_CUTOFF 12000  GLOBAL_RES 0  GLOBAL_SATURATION_LEVEL 0" },
};
// clang-format on

Kit makeKit (const FactoryKit& factory)
{
    Kit kit;
    kit.name = factory.name;
    kit.description = factory.description;
    // The name is the key, so renaming a factory kit changes its origin too, and text written
    // earlier by toString no longer reads back as equal to it.
    kit.origin = KitOrigin::factory (factory.name);

    // The empty last argument means no quote characters. Two spaces between pairs yield an empty
    // token: "KICK_DECAY 0.25  KICK_SHAPE 1" splits into KICK_DECAY, 0.25, an empty string,
    // KICK_SHAPE and 1.
    auto tokens = juce::StringArray::fromTokens (factory.values, " ", "");
    // The empties have to go before the pairing, which relies on IDs at even indexes. In the
    // example this moves KICK_SHAPE from index 3 to index 2.
    tokens.removeEmptyStrings();

    // Testing i + 1 keeps the read of the value inside the array. With 5 tokens the loop handles
    // indexes 0 and 2 and stops at 4, so a last ID without a value is dropped.
    for (int i = 0; i + 1 < tokens.size(); i += 2)
    {
        // Checked in debug builds only. In a release build an unknown ID still enters the map, but
        // resolveKitValues asks only for IDs the processor has and so passes it over.
        jassert (findDeclaration (tokens[i]) != nullptr); // a kit names only parameters that exist
        // An ID given twice keeps its last value. Text that does not begin with a number reads as
        // 0, not as the default. The value is stored as written; clamping and snapping wait until
        // resolveKitValues.
        kit.values[tokens[i]] = tokens[i + 1].getFloatValue();
    }

    // Every parameter a kit carries, its default where the kit gives no value.
    for (const auto& e : allParameterEntries())
        if (e.declaration->inKits && kit.values.count (e.declaration->id) == 0)
            kit.values[e.declaration->id] = e.declaration->defaultValue;

    // The count test above looks for the ID, not at the value, so a kit's own 0 is not mistaken
    // for a gap and replaced by the default.
    return kit;
}
} // namespace

const std::vector<Kit>& getFactoryKits()
{
    // A function-local static is initialised once, on the first call, and C++ makes other threads
    // that arrive meanwhile wait. The lambda lets the list be filled in a loop and still be const
    // afterwards. That first call parses and allocates, so it should not fall to the audio thread.
    static const std::vector<Kit> kits = []
    {
        std::vector<Kit> all;
        for (const auto& factory : factoryKits)
            all.push_back (makeKit (factory));
        return all;
    }();

    return kits;
}

// The prefix records the kind, since a key alone does not tell a name from a path. The Default kit
// becomes "factory:Default", which fromString reads back as an equal origin.
juce::String KitOrigin::toString() const
{
    switch (kind)
    {
        case Kind::factory: return "factory:" + key;
        case Kind::file:    return "file:" + key;
        case Kind::none:    break;
    }

    return {};
}

// Tests one prefix after the other, with case counting, and never looks up what the key names: a
// kit that does not exist or a file since deleted still gives an origin of that kind.
KitOrigin KitOrigin::fromString (const juce::String& text)
{
    if (text.startsWith ("factory:"))
        return factory (text.fromFirstOccurrenceOf (":", false, false));

    // Only the first colon divides, so those in the path survive: "file:C:\Kits\Mine" gives the
    // key "C:\Kits\Mine". The key is filled straight from the text, without passing through
    // juce::File, so the path stays exactly as written.
    if (text.startsWith ("file:"))
        return { Kind::file, text.fromFirstOccurrenceOf (":", false, false) };

    return {};
}

// Returns a pointer into the shared list, which is const and lives as long as the program, so the
// caller neither frees it nor has to copy the kit. Surrounding spaces are ignored too: " dub echo
// " finds Dub Echo. CurrentKit::restored takes a null result to mean that the name is not a
// factory kit's.
const Kit* findFactoryKit (const juce::String& name)
{
    // The loop variable has to be a reference, because its address is returned; a copy would be
    // gone by then.
    for (const auto& kit : getFactoryKits())
        if (kit.name.equalsIgnoreCase (name.trim()))
            return &kit;

    return nullptr;
}

// Only puts a path together. Nothing is created on disk, so the folder may not exist yet, and code
// that writes there has to make sure of it first.
juce::File getUserKitsFolder()
{
    // JUCE picks the base for each platform, such as the roaming application data on Windows or
    // Library in the home folder on macOS. Changing a folder name below makes kits saved under the
    // old path disappear from the list.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Velloran Audio")
        .getChildFile ("Brakka")
        .getChildFile ("Kits");
}

// Reads the disk on each call. A missing folder gives an empty array. Files are matched by
// extension alone and none is opened, so a damaged kit file is listed as well.
juce::Array<juce::File> findKitFiles (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kitFileExtension);

    struct ByName
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            // Natural order compares runs of digits as numbers, so Kit 2 comes before Kit 10,
            // where plain text order would put Kit 10 first. Letter case is ignored by default.
            return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension());
        }
    };

    // juce::Array::sort takes its comparator by non-const reference, so it needs a named object
    // here, not a temporary.
    ByName order;
    files.sort (order);
    return files;
}

// The walk follows the processor's parameters, not the kit's map. IDs the processor lacks drop
// out, and each kit parameter gets an entry even from an empty kit. CurrentKit::load relies on
// this, since it leaves a parameter that is missing from the result untouched.
std::map<juce::String, float> resolveKitValues (const Kit& kit, const juce::AudioProcessorValueTreeState& tree)
{
    std::map<juce::String, float> result;

    for (auto* p : tree.processor.getParameters())
    {
        // The processor's list holds a general parameter type without an ID or range conversions.
        // A parameter that is not a ranged one gives null and is skipped.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr || ! isKitParameter (param->getParameterID()))
            continue;

        const auto id = param->getParameterID();
        const auto found = kit.values.find (id);
        // Both branches yield a value from 0 to 1: the default is already on that scale, while the
        // kit's value is in the parameter's own units and has to be converted.
        const auto normalised = found != kit.values.end() ? param->convertTo0to1 (found->second)
                                                          : param->getDefaultValue();
        // The trip to 0 to 1 and back is what clamps and snaps: in a range with steps of 1, a note
        // of 33.4 comes back as 33. CurrentKit::isModified converts the live value the same way
        // and then tests for exact equality, so this step must stay.
        result[id] = param->convertFrom0to1 (normalised);
    }

    return result;
}

// The result is a snapshot that does not follow later changes. Its origin stays at none, because
// these values belong to no factory kit or file until the caller says so.
Kit captureKit (const juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                const juce::String& description)
{
    Kit kit;
    kit.name = name;
    kit.description = description;

    // getValue is on the 0 to 1 scale, so it is converted to the units a kit stores. isModified
    // uses the same expression, so a captured value equals its parameter until that parameter
    // moves.
    for (auto* p : tree.processor.getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p); param != nullptr && isKitParameter (param->getParameterID()))
            kit.values[param->getParameterID()] = param->convertFrom0to1 (param->getValue());

    return kit;
}
} // namespace brakka
