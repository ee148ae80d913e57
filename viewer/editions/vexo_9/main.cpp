// vexo_9: the fullest viewer edition.
#include "app/ViewerApp.h"

int main(int argc, char** argv)
{
    ViewerHooks hooks;
    RunVexo9(argc, argv, hooks);
}
