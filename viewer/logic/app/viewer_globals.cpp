/*
 * Defines the viewer's shared objects, with culling off at start.
 */
#include "app/viewer_globals.h"

CSceneStore sceneStore;
CCamera camera;
CLight light;
pugi::xml_document resourcesDocument;
int cullingMode = 0;
int nodesVisible = 0;
