/*
 * Creates the application, then gives its exit code from RunProgram.
 */
#include "app/ProgramBody.h"
#include "app/RuvoApplication.h"

int main(int argc, char** argv)
{
    RuvoApplication app(argc, argv);
    return RunProgram(app);
}
