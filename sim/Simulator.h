// The programmer simulator: a stand-in for the Zelkor box's firmware.
#pragma once
