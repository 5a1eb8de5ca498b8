#pragma once
// A model file with every model-wide section set away from its defaults, one
// "Type-Specific" section per model type, and items of the sections other
// readers handle.

#include <string>

#include "runtime/system.h"

namespace modelfile {

inline std::string globalSection(int modelType)
{
    return R"({"Type":"Global","Version":3867,"TxVers":"6.03","Receiver-ID1":123456,"Receiver-ID2":-5,)"
           R"("STxID":77,"TTxID":88,"txID":)"
        + std::to_string(static_cast<int>(TRANSMITTER_ID))
        + R"(,"Name":"Glider X","Desc":"A test model","Img":"Img/glider.png","Rx-900":1,"Rx-ID900":999,)"
          R"("Rx-900Sw":"12,1,0,1,1,-1000,-1,-1","IgnPPM":1,"Filename":"other.jsn","Model-Type":)"
        + std::to_string(modelType) + "}";
}

const char* const AERO_SECTION
    = R"({"Type":"Type-Specific","Model-Type":"Aero","Wing-Type":3,"Tail-Type":2,"Motor-Count":2,)"
      R"("Motor-Single-Direction":0,"Gear-Servos":2,"Airbrake-Servos":1,"G-Ailvator":0,"G-Delta":1,"G-VTail":0,)"
      R"("G-ADiff":1,"G-ABrake":0,"G-SnapR":0,"Gyro1":1,"Gyro2":0,"Gyro3":1,"G-Gyro":0,"G-Gyro2":1,"G-Gyro3":0})";

const char* const HELI_SECTION
    = R"({"Type":"Type-Specific","Model-Type":"Heli","Swash-Type":1,"Heli":1,"Servo-Rear":1,"Sw-Ring":1,)"
      R"("SwR-Val":130,"Governor":1,"G-Governor":0,"Gyro2":1,"Gyro3":0,"G-Gyro":0,"G-Gyro2":0,"G-Gyro3":0,)"
      R"("G-THRLim":0,"Lever-Lengths":[60,70,80,90],"Servo-Angle":90,"Servo-Rotation":-45,"Swash-Aileron":60,)"
      R"("Swash-Elevator":-70,"Swash-Collective":80,"Motor-Count":3,"Motor-Single-Direction":0})";

const char* const COPTER_SECTION
    = R"({"Type":"Type-Specific","Model-Type":"Copter","Gyro":1,"Gyro2":1,"Gyro3":0,"G-Gyro":0,"G-Gyro2":0,)"
      R"("G-Gyro3":0,"Gimbal":2,"Gear-Servos":3,"Motor-Count":4,"Motor-Single-Direction":0})";

const char* const GENERAL_SECTION
    = R"({"Type":"Type-Specific","Model-Type":"General","Motor-Count":3,"Motor-Single-Direction":0})";

const char* const COMMON_SECTION
    = R"({"Type":"Common","Model-Time2":3600,"Time-Reset":2,"G-Trims":[0,1,0,1,0,0],"Alrm-Enable-Morse":1,)"
      R"("Alrm-Morse-Files":[["a.wav",0],["b.wav",1]],)"
      R"("Tr-Switches":[["3,0,1,1,1,0,-1,0",0,5],["0,0,0,1,1,4000,-1,0",1,40]],)"
      R"("Save-Ctrl":["1,0,1,1,1,0,-1,0","2,1,1,1,0,0,-1,0"],)"
      R"("G-Telem":0,"HF-Double":1,"Log-RX":0,"Log-Alms":0,"Dbl-Mode":2,"24ch":1,)"
      R"("Throtle-Cut-Value":-3000,"Throtle-Idle-Value":500,)"
      R"("Throtle-Cut-Switch":"9,0,0,0,1,2000,-1,-1","Throtle-Idle-Switch":"10,1,0,0,1,-2000,-1,-1",)"
      R"("Autotrim-Switch":"11,0,0,0,1,0,-1,0","Trainer-Switch":"12,0,0,0,1,4000,-1,-1",)"
      R"("Logging-Switch":"3,0,0,0,1,0,5,-1","Log-Mode":1,"Marker-Switch":"13,0,0,0,1,4000,-1,-1",)"
      R"("Telemetry-Voice-Switch":"14,0,0,0,1,4000,-1,-1","Mnu-lft":"15,0,0,0,1,4000,-1,-1",)"
      R"("Mnu-rgt":"16,0,0,0,1,-4000,-1,-1","FM-Annonc":"0,0,0,0,1,0,79,-1","Control-K":3,"Control-L":4,)"
      R"("ClockID":14,"ClockPar":3,"ClockType":1,"ColorP2":2,"ImgBg":1,"ImgBgPth":"Img/bg.png","ImgBgT":40,)"
      R"("MPUiOpacity":128,"Rellix":["17,0,0,0,1,4000,-1,-1",1,4242,1,"on.wav","off.wav",7]})";

// The whole document, in writer order, with the given "Type-Specific" section.
inline std::string modelDocument(int modelType, const char* typeSpecific)
{
    return std::string("{\"Global\":") + globalSection(modelType) + ",\"Type-Specific\":" + typeSpecific
        + ",\"Common\":" + COMMON_SECTION
        + R"(,"Commands":{"Type":"Commands","Data":[]})"
          R"(,"Servos":{"Type":"Servos","Data":[{"Type":"Servo","Index":0,"Servo-Code":257}]})"
          R"(,"Telem-Detect":{"Type":"Telem-Detect","Data":[{"ID":5,"Param":1,"UnitIDX":0}]})"
          R"(,"Accel":{"Type":"Accel","Filter":[3,4,5],"Rate":[150,200,250],"DeadZ":[10,20,30],"NeutrZ":[-10,0,45]})"
          R"(,"Audio":{"Type":"Audioplay","Path":"Audio/Music","Next":"20,0,0,0,1,4000,-1,-1",)"
          R"("Prev":"19,0,0,0,1,-4000,-1,-1","Cont":1})"
          R"(,"VoiceRec":{"Type":"VoiceRec","PTT":"18,0,0,0,1,4000,-1,-1","Mode":2,"Active":5})"
          R"(,"User-Menu":{"Type":"User-Menu","Data":[3,7,12]})"
          R"(,"Lua":[{"Type":"Lua-Props","appID":5,"data":[]}])"
          R"(,"Controls":{"Type":"Controls","Data":[{"ID":1,"Con-Type":1,"Butt-Mem":0,"Req-Pos":1,"Sw-On":2000,)"
          R"("Sw-Off":-2500},{"ID":9,"Con-Type":0,"Req-Pos":2}]}})";
}

inline std::string aeroDocument()
{
    return modelDocument(1, AERO_SECTION);
}

}  // namespace modelfile
