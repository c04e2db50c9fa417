// An ordinary shared library named like a plug-in: it exports a C function
// and carries no Qt plug-in metadata, so a plug-in loader gets no instance.
extern "C" __attribute__((visibility("default"))) int qvtest_notplugin(void)
{
    return 1;
}
