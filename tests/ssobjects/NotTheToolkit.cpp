// A loadable image that carries no LaunchWithAddOn(), for the launcher's
// tests: the toolkit's identity is put on a copy of it.
extern "C" __attribute__((visibility("default"))) int VantrelNotTheToolkit()
{
	return 0;
}
