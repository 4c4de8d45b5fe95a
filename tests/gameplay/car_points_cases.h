// The car's eighteen points, bit for bit, for a few centres and headings.
//
// Worked out once outside the game, in exact rational arithmetic, by the rules of
// the game's numbers: the heading a single; the offsets 0.8, 2.5, 0.2 and 12.6 the
// doubles nearest to them; the angle formed left to right with 64-bit significands
// (ties to even), rounded to double for the C library's cosine or sine; the product
// with the radius and the sum with the base again with 64-bit significands; the
// result rounded once to single. The decimals beside each pair are for the reader.
#pragma once

#include <cstdint>

struct CarPointsCase {
    float heading;
    std::int16_t x, y;  // the centre
    // step point, corners 1 to 4, cabins 1 to 4, each x then y
    float expected[18];
};

inline constexpr CarPointsCase car_points_cases[] = {
    // The start: heading 0.1 as a single, centre (100, 50).
    {0x1.99999ap-4f,
     100,
     50,
     {
         0x1.a3aa56p+6f, 0x1.8ba0ccp+5f,  // step point: 104.91634, 49.45351
         0x1.d3a908p+6f, 0x1.9a61f8p+5f,  // corner 1: 116.91507, 51.29784
         0x1.c4026p+6f, 0x1.4d005ap+5f,   // corner 2: 113.00232, 41.62517
         0x1.55bb48p+6f, 0x1.c59cb6p+5f,  // corner 3: 85.43289, 56.70152
         0x1.4e41fap+6f, 0x1.756c7ap+5f,  // corner 4: 83.56443, 46.67797
         0x1.9ac55cp+6f, 0x1.52e2fp+5f,   // cabin 1: 102.69273, 42.36081
         0x1.6f5978p+6f, 0x1.669c28p+5f,  // cabin 2: 91.83737, 44.82625
         0x1.a3d0a4p+6f, 0x1.b87d68p+5f,  // cabin 3: 104.95375, 55.06123
         0x1.7e6ee6p+6f, 0x1.bc5858p+5f,  // cabin 4: 95.60830, 55.54314
     }},
    // Heading 0: corner 1 exactly (117, 50).
    {0.0f,
     100,
     50,
     {
         0x1.a33412p+6f, 0x1.894b46p+5f,  // step point: 104.80085, 49.16175
         0x1.d4p+6f, 0x1.9p+5f,           // corner 1: 117.00000, 50.00000
         0x1.bf6046p+6f, 0x1.45651cp+5f,  // corner 2: 111.84402, 40.67437
         0x1.5985b2p+6f, 0x1.ce3db8p+5f,  // corner 3: 86.38056, 57.78014
         0x1.4cd9f4p+6f, 0x1.7f982ep+5f,  // corner 4: 83.21284, 47.94931
         0x1.9731bep+6f, 0x1.522716p+5f,  // cabin 1: 101.79858, 42.26908
         0x1.6d1a34p+6f, 0x1.6a6874p+5f,  // cabin 2: 91.27559, 45.30100
         0x1.a5c3ecp+6f, 0x1.b5903ep+5f,  // cabin 3: 105.44133, 54.69543
         0x1.809a66p+6f, 0x1.bfde8ap+5f,  // cabin 4: 96.15078, 55.98366
     }},
    // The start heading at the top-left end of the centre's reach.
    {0x1.99999ap-4f,
     17,
     14,
     {
         0x1.5ea956p+4f, 0x1.ae832cp+3f,  // step point: 21.91634, 13.45351
         0x1.0f521p+5f, 0x1.e987dcp+3f,   // corner 1: 33.91507, 15.29783
         0x1.e0097ep+4f, 0x1.6802cap+2f,  // corner 2: 30.00232, 5.62517
         0x1.3768fap+1f, 0x1.4b396ap+4f,  // corner 3: 2.43289, 20.70152
         0x1.20fd1p-1f, 0x1.55b1e6p+3f,   // corner 4: 0.56443, 10.67797
         0x1.3b156ep+4f, 0x1.97177cp+2f,  // cabin 1: 19.69273, 6.36081
         0x1.1acbc6p+3f, 0x1.1a709cp+3f,  // cabin 2: 8.83737, 8.82625
         0x1.5f429p+4f, 0x1.30fadp+4f,    // cabin 3: 21.95375, 19.06123
         0x1.93772ep+3f, 0x1.38b0bp+4f,   // cabin 4: 12.60830, 19.54314
     }},
    // Two turns to the right.
    {0x1.333334p-2f,
     100,
     50,
     {
         0x1.a3ff46p+6f, 0x1.90674ep+5f,  // step point: 104.99929, 50.05044
         0x1.d0f68p+6f, 0x1.aebbeep+5f,   // corner 1: 116.24072, 53.84176
         0x1.cbacf6p+6f, 0x1.5e23c6p+5f,  // corner 2: 114.91891, 43.76747
         0x1.4fedccp+6f, 0x1.b2d6bap+5f,  // corner 3: 83.98222, 54.35485
         0x1.53053ap+6f, 0x1.61fa56p+5f,  // corner 4: 84.75510, 44.24723
         0x1.a19114p+6f, 0x1.562c26p+5f,  // cabin 1: 104.39168, 42.77156
         0x1.74cbf8p+6f, 0x1.6049dp+5f,   // cabin 2: 93.19919, 44.03604
         0x1.9f5784p+6f, 0x1.bd1a96p+5f,  // cabin 3: 103.83546, 55.63798
         0x1.7aa3ccp+6f, 0x1.b401cep+5f,  // cabin 4: 94.65996, 54.50088
     }},
    // Ten turns to the right.
    {0x1.19999cp+0f,
     100,
     50,
     {
         0x1.9db0ep+6f, 0x1.a17ecap+5f,   // step point: 103.42273, 52.18691
         0x1.aed832p+6f, 0x1.ecaf82p+5f,  // corner 1: 107.71113, 61.58570
         0x1.d0f68p+6f, 0x1.aebbfp+5f,    // corner 2: 116.24072, 53.84177
         0x1.53053cp+6f, 0x1.61fa56p+5f,  // corner 3: 84.75511, 44.24723
         0x1.7b19f4p+6f, 0x1.2d088cp+5f,  // corner 4: 94.77534, 37.62917
         0x1.b3834p+6f, 0x1.77bd06p+5f,   // cabin 1: 108.87817, 46.96730
         0x1.92ac9ep+6f, 0x1.5b5deap+5f,  // cabin 2: 100.66857, 43.42086
         0x1.896ed6p+6f, 0x1.bcd688p+5f,  // cabin 3: 98.35824, 55.60475
         0x1.74f55cp+6f, 0x1.88633ep+5f,  // cabin 4: 93.23961, 49.04846
     }},
    // 63 turns to the right, once round.
    {0x1.99998ap+2f,
     100,
     50,
     {
         0x1.a3b94ep+6f, 0x1.8c0682p+5f,  // step point: 104.93096, 49.50318
         0x1.d3895ep+6f, 0x1.9c1ee8p+5f,  // corner 1: 116.88415, 51.51509
         0x1.c4bd02p+6f, 0x1.4e5914p+5f,  // corner 2: 113.18458, 41.79350
         0x1.55268ap+6f, 0x1.c41b44p+5f,  // corner 3: 85.28764, 56.51331
         0x1.4e8f22p+6f, 0x1.73bcbep+5f,  // corner 4: 83.63978, 46.46716
         0x1.9b5cd2p+6f, 0x1.5311eep+5f,  // cabin 1: 102.84064, 42.38375
         0x1.6fc28cp+6f, 0x1.6602d8p+5f,  // cabin 2: 91.93999, 44.75139
         0x1.a37796p+6f, 0x1.b8f15ep+5f,  // cabin 3: 104.86678, 55.11786
         0x1.7e15c8p+6f, 0x1.bbb546p+5f,  // cabin 4: 95.52127, 55.46351
     }},
};
