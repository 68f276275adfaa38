// Gamut-mapper tables of the VIQE: four generators fill YUVCube, the loader writes a complete
// published generation into the mapper's table memory.
#pragma once

#include <cstdint>

inline constexpr int GAMUT_GRID = 9;
inline constexpr int GAMUT_ENTRIES = GAMUT_GRID * GAMUT_GRID * GAMUT_GRID;  // 729
inline constexpr int GAMUT_REGIONS = 22;
inline constexpr uint32_t GAMUT_TABLE_OFFSET = 0x1000;  // table memory in the VIQE register block
inline constexpr uint32_t GAMUT_BANK_BYTES = 512;
inline constexpr uint32_t GAMUT_CTRL_OFFSET = 0x38;

struct ColourSystem {
  const char* name;
  double xRed, yRed;
  double xGreen, yGreen;
  double xBlue, yBlue;
  double xWhite, yWhite;
  double gamma;  // 0: the Rec. 709 transfer function
};

struct Triangle {
  int32_t type;  // 0: inside is left unchanged; 1: inside is mapped with `strength`
  double strength;
  double ax, ay, bx, by, cx, cy;  // relative to the white point given at creation
  Triangle* next;
};

extern const ColourSystem NTSCsystem;
extern int32_t YUVCube[GAMUT_ENTRIES][3];
extern uint8_t RGBCube[GAMUT_ENTRIES][3];
extern double XYZCube[GAMUT_ENTRIES][4];
extern double XYZCube2[GAMUT_ENTRIES][4];
extern double RGB_to_XYZ_Matrix[3][3];
extern double XYZ_to_RGB_Matrix[3][3];

// Generators (fill YUVCube).
int GamutLUTGenAlg0(double gain);
int GamutLUTGenAlg1();
void GamutLUTGenAlg2(int32_t brightness, int32_t contrast, int32_t hue, int32_t saturation);
void GamutLUTGenAlg3(int32_t plane, double strength, double YishG, double YG, double GishY, double Y,
                     double YishO, double O, double OPin, double Pin, double PishPin, double RishO, double R,
                     double PishR, double RP, double RishP, double P, double BishP, double PishB, double B,
                     double GishB, double BG, double BishG, double G);

// A generation is published as a whole after its generator returned; the loader always writes
// one complete published table, whatever a generator on another thread is doing.
void gamut_table_publish();
void LoadHwLUT3D(volatile void* registers);
// Bank and word of grid point (i, j, k) in the table memory.
void gamut_table_address(int i, int j, int k, int* bank, int* word);
uint32_t gamut_table_word(const int32_t entry[3]);

// Colour conversions of the chromaticity algorithm.
void InitColourCube(int32_t cube[][3]);
void YUV_to_RGB_CubeConversion(const int32_t cube[][3]);
void RGB_to_XYZConversion(const ColourSystem* system, int32_t plane);
void XYZ_to_RGB_CubeConversion(const ColourSystem* system, int32_t plane);
void RGB_to_YUV_CubeConversion(int32_t cube[][3]);
void rgb_to_xyz_ntsc(const ColourSystem* system, int r, int g, int b, double* x, double* y, double* z);
void nonlinear_to_linear_rgb(double gamma, double* value);
void gamma_correct_gamut(const ColourSystem* system, double* value);
void gamma_correct_rgb_gamut(const ColourSystem* system, double* r, double* g, double* b);
int constrain_rgb_gamut(double* r, double* g, double* b);
void xy_to_upvp(double x, double y, double* up, double* vp);
void upvp_to_xy(double up, double vp, double* x, double* y);

// Mapping in a chromaticity plane.
void VIQE_CLUTGen(const ColourSystem* source, const ColourSystem* target, int32_t plane, double strength,
                  Triangle* list, int32_t cube[][3]);
void GMappingAlgorithm(const ColourSystem* target, double strength, Triangle* list);
int GetRegion(const ColourSystem* system, double dx, double dy, double wx, double wy);
double ATan2(double y, double x);
double Calculate_dt(double strength, double inner, double boundary, double distance);
void CalculateTarget(double dx, double dy, double newDistance, double distance, double* x, double* y, double* z,
                     double wx, double wy);
double AbsF(double value);
void HoSepia(int r, int g, int b, double* ro, double* go, double* bo);
void HoBluish(int r, int g, int b, double* ro, double* go, double* bo);
double Calculate_xy(double a, double b, double c, double e, double f, double g);
void linear_to_srgb(double* r, double* g, double* b);

// Matrices and regions.
void GetCTransMatrix(const ColourSystem* system, double xyzToRgb[3][3], double rgbToXyz[3][3]);
double Determinant(double** matrix, int n);
void MakeTriangleListFromFile(int32_t plane, Triangle** head, double wx, double wy, const double strengths[GAMUT_REGIONS]);
Triangle* NewTriangle(double wx, double wy, int32_t type, double strength, double ax, double ay, double bx, double by,
                      double cx, double cy);
void InsertTriangle(Triangle** head, Triangle* triangle);
void FreeTriangleList(Triangle* triangle);
Triangle* GetMyTriRegion(Triangle* first, double x, double y);
int PointInTriangle(double x, double y, const Triangle* triangle);
double Dot(double ax, double ay, double bx, double by);
