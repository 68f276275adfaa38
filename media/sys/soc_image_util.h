// The image memory pool: a bump allocator over the mapped codec region (without its last
// 4 MiB, the scaler area), and the image sizes kept for the image paths.
#pragma once

#include <cstdint>

struct SOC_PhyBlock {
  uint32_t phy_addr;
  uintptr_t vir_addr;
  uint32_t start_offset;
  uint32_t end_offset;
};

struct SOC_PhyMemory {
  SOC_PhyBlock CurAddr;
  uintptr_t vir_base;
  uint32_t phy_base;
  uint32_t size;
  uint32_t RemainSize;
  uint32_t total;
};
extern SOC_PhyMemory gPhyMemory;

void SOC_Image_Util_PhyMemoryInit(uintptr_t vir_base);
int SOC_Image_Util_PhyMemoryCheckAvailable(uint32_t* size);
int SOC_Image_Util_PhyMemoryCheckAvailable4K(uint32_t* size);
uint32_t SOC_Image_Util_PhyMemoryGetPhyAddr();
uintptr_t SOC_Image_Util_PhyMemoryGetVirtualAddr();
uint32_t SOC_Image_Util_PhyMemoryGetRemainSize();
void SOC_Image_Util_PhyMemoryDeInit();
void SOC_Image_Util_PhyMemoryInfo();
// Gives back the newest block (blocks go back newest first); a size beyond what is handed out
// changes nothing. Result 1.
int SOC_Image_Util_PhyMemoryRecover(uint32_t size);

// Forwarding twins, the names the capture calls.
void SOC_Image_Util_CallPhyMemoryInit(uintptr_t vir_base);
int SOC_Image_Util_CallPhyMemoryCheckAvailable(uint32_t* size);
uint32_t SOC_Image_Util_CallPhyMemoryGetPhyAddr();
uintptr_t SOC_Image_Util_CallPhyMemoryGetVirtualAddr();
uint32_t SOC_Image_Util_CallPhyMemoryGetRemainSize();
void SOC_Image_Util_CallPhyMemoryDeInit();
void SOC_Image_Util_CallPhyMemoryInfo();
int SOC_Image_Util_CallPhyMemoryRecover(uint32_t size);

void image_set_image_default_width(int v);
void image_set_image_default_height(int v);
void image_set_image_dec_default_width(int v);
void image_set_image_dec_default_height(int v);
void image_set_image_dec_scale_limit_width(int v);
void image_set_image_dec_scale_limit_height(int v);
// All three (default, decoder default, scale limit) at one size: the screen a picture is for.
void image_set_image_frame_size(int width, int height);
int image_get_image_default_width();
int image_get_image_default_height();
int image_get_image_dec_default_width();
int image_get_image_dec_default_height();
int image_get_image_dec_scale_limit_width();
int image_get_image_dec_scale_limit_height();

void SOC_Image_Util_CallPerfomance_Measure_Init();
void SOC_Image_Util_CallPerfomance_Measure_Start();
void SOC_Image_Util_CallPerfomance_Measure_End();

// The peripheral buses of the image hardware (graphics, video, video codec) to item 1 of the
// clock table (the fastest) or item 31; a failed change ends the process.
void soc_image_app_fbus_set_on();
void soc_image_app_fbus_set_off();

// The codec region as "/proc/soc/vcodec_addr" and "vcodec_size" describe it; false (after the
// given message) when a file cannot be read.
bool soc_image_read_region(uint32_t* base, uint32_t* mib, const char* no_addr, const char* no_size);
