// The printer set-up dialog as a request: the viewer answers it with its dialog (app/), tests
// and tools with scripted choices. Print's own questions (cautions, the PDF file's name) go
// through the general prompts; this is only the dialog that needs the printing types.
#pragma once

struct PrintSettings;
class PrintQueues;

class PrintPrompts
{
public:
    virtual ~PrintPrompts() = default;
    // The printer set-up dialog on settings, offering the printers of queues and a PDF file;
    // true when accepted (settings then hold the choice), false and settings unchanged when
    // cancelled.
    virtual bool printerSetup(PrintSettings &settings, const PrintQueues &queues) = 0;
};
