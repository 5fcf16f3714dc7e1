// lotscope-cli: the command-line front end on the retrieval engine.
int main()
{
    return 0;
}
