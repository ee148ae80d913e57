#pragma once
// vexo_08's end of a frame: one full-screen pass of the program `postMode`
// selects (plain, grey or sepia) from the resolve target into the window.
class CRenderer;

// Expects the resolved picture in postFrameBuffers[0]; does not swap.
void DrawSinglePostPass(CRenderer& renderer);
