/*
 * Copies a label's strings and enters the label in its project, which deletes it from then on.
 */
#include "HTMLLabel.h"

#include "HTMLProject.h"

#include <cstdlib>
#include <cstring>

namespace {

char* Copy(const char* text)
{
	return text != nullptr ? strdup(text) : nullptr;
}

} // namespace

HTMLLabel::HTMLLabel(HTMLProject* project, const char* file,
    const char* anchor, const char* title, unsigned int kind)
    : project(project), file(Copy(file)), anchor(Copy(anchor)),
      title(Copy(title)), kind(kind)
{
	if (project != nullptr)
		project->_AdoptLabel(this);
}

HTMLLabel::~HTMLLabel()
{
	// free() matches the strdup() in Copy() and accepts the null that a null string leaves.
	free(const_cast<char*>(file));
	free(const_cast<char*>(anchor));
	free(const_cast<char*>(title));
}
