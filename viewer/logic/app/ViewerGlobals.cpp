/*
 * Defines the shared state once; cullingMode and the counters start at zero.
 */
#include "app/ViewerGlobals.h"

CCamera networkCamera;
CCamera camera;
CLight light;
pugi::xml_document resourcesDocument;
std::mutex sceneMutex;
int cullingMode = 0;
int objectsTotal = 0;
int nodesTotal = 0;
int nodesVisible = 0;
