// The spec function that names the host processor.
#ifndef DRIVER_HOST_DETECT_LOCAL_CPU_H
#define DRIVER_HOST_DETECT_LOCAL_CPU_H

// "-m<ARGV[0]>=<name>" for "arch", "tune" or "cpu"; null for anything else.
const char *host_detect_local_cpu(int argc, const char **argv);

#endif
